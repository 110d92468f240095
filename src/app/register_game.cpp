/*
 * Fills a platform::ComponentRegistry with the game's component types, each under a string name,
 * and adds two methods that are registered by name as well. The function keeps no state: all it
 * does lands in the registry passed in. The picture tool, for one, sets it as registerGame in the
 * engine's options before the engine is built, then loads a scene and searches it for a
 * GameManager.
 */
#include "app/register_game.h"

#include "ads/ader.h"
#include "ads/admob_background.h"
#include "ads/ads_manager.h"
#include "ads/analytics_background.h"
#include "core/game_controller.h"
#include "core/game_manager.h"
#include "core/save_manager.h"
#include "effects/game_sounds.h"
#include "effects/outcome_moments.h"
#include "localization/localization_base.h"
#include "localization/localizations.h"
#include "platform/scene/registry.h"
#include "player/body.h"
#include "player/body_controller.h"
#include "player/camera_controller.h"
#include "player/foot_controller.h"
#include "player/markers.h"
#include "player/move_controller.h"
#include "player/player_controller.h"
#include "player/rotate_triks_maneken.h"
#include "screens/privacy_policy_on_start.h"
#include "screens/rate.h"
#include "screens/screen_shot.h"
#include "screens/social_link.h"
#include "screens/utilitie_restart.h"
#include "ui/block_content.h"
#include "ui/first_round_guide.h"
#include "ui/flip_popup.h"
#include "ui/round_result.h"
#include "ui/snap_scrolling.h"
#include "ui/spin_hint.h"
#include "ui/sound_toggle.h"
#include "ui/ui_manager.h"

namespace game {

// The strings are the names scene files use, and nothing ties them to the C++ types but these
// lines. If a class is renamed, its string has to stay, or scene files carrying the old name no
// longer match it. A new component type needs a line of its own here.
void RegisterGameComponents(platform::ComponentRegistry& registry) {
  registry.Register<SaveManager>("SaveManager");
  registry.Register<GameController>("GameController");
  registry.Register<GameManager>("GameManager");
  registry.Register<PlayerController>("PlayerController");
  registry.Register<FootController>("FootController");
  registry.Register<BodyController>("BodyController");
  registry.Register<CameraController>("CameraController");
  // Lower case on purpose in the string too: here, as in the other lines, it repeats the spelling
  // of the type exactly.
  registry.Register<body>("body");
  registry.Register<move_controller>("move_controller");
  registry.Register<RotateTriksManeken>("RotateTriksManeken");
  registry.Register<TargetController>("TargetController");
  registry.Register<TrickController>("TrickController");
  registry.Register<SelectedGO>("SelectedGO");
  registry.Register<LocalizationBase>("LocalizationBase");
  registry.Register<Localizations>("Localizations");
  registry.Register<ScreenShot>("ScreenShot");
  registry.Register<Rate>("Rate");
  // Registers a method by name beside its class, so renaming Rate::Close in C++ leaves the
  // registered name as it was.
  registry.Method<Rate>("Close", &Rate::Close);
  registry.Register<SocialLink>("SocialLink");
  registry.Register<UtilitieRestart>("UtilitieRestart");
  registry.Register<UIManager>("UIManager");
  registry.Register<SnapScrolling>("SnapScrolling");
  // Besides the class this names bool, which has to fit the signature of the member pointer passed
  // with it.
  registry.Method<SnapScrolling, bool>("SetScrolling", &SnapScrolling::SetScrolling);
  registry.Register<BlockContent>("BlockContent");
  registry.Register<SpinHint>("SpinHint");
  registry.Register<GameSounds>("GameSounds");
  registry.Register<SoundToggle>("SoundToggle");
  registry.Register<OutcomeMoments>("OutcomeMoments");
  registry.Register<FlipPopup>("FlipPopup");
  registry.Register<FirstRoundGuide>("FirstRoundGuide");
  registry.Register<RoundResult>("RoundResult");
  registry.Register<PrivacyPolicyOnStart>("PrivacyPolicyOnStart");
  registry.Register<AdmobBackground>("AdmobBackground");
  registry.Register<AdsManager>("AdsManager");
  registry.Register<Ader>("Ader");
  registry.Register<AnalyticsBackground>("AnalyticsBackground");
}

}  // namespace game
