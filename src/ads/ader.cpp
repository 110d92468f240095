#include "ads/ader.h"


#include "ads/ads_manager.h"
#include "core/game_controller.h"
#include "core/singleton.h"
#include "platform/engine/engine.h"
#include "platform/system/log.h"

namespace game {

namespace {

// From a round's start to its decisive contact.
bool RoundInPlay(platform::Engine& engine) {
  GameController* controller = GameController::Cached();
  if (!controller) controller = engine.world().FindFirstActive<GameController>();
  return controller && (controller->State() == GameState::Playing || controller->State() == GameState::Landed);
}

}  // namespace

Ader* Ader::instance() { return Singleton<Ader>::Cached(); }

void Ader::Start() {
  if (Ader* running = engine().instances().Get<Ader>(); running && running != this) {
    Destroy(gameObject());
    return;
  }
  Singleton<Ader>::Claim(*this);
  gameObject().MarkSurvivesReload();
  StartSequence(ShowAdsLoop());
}

platform::Sequence Ader::ShowAdsLoop() {
  bool saidOff = false;
  for (;;) {
    if (interval <= 0) {
      // Waiting 0 s would ask for an interstitial every frame.
      if (!saidOff)
        engine().log().Info("Ader: interval " + std::to_string(interval) + " s is off: no timed interstitials");
      saidOff = true;
      co_await platform::WaitRealSeconds(kOffCheck);
      continue;
    }
    saidOff = false;
    co_await platform::WaitRealSeconds(interval);
    // An advert over a round in play takes the player's finger off the figure in the air
    // (the round is lost): it waits for the round's end.
    while (RoundInPlay(engine())) co_await platform::WaitNextFrame{};
    AdsManager::ShowInterstitial();
  }
}

}  // namespace game
