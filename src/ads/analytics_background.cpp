#include "ads/analytics_background.h"

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"

namespace game {

void AnalyticsBackground::Start() {
  if (PrivacyPolicyOnStart::ConsentStored()) engine().analytics().Initialize();
}

void AnalyticsBackground::OnConsentGiven() { engine().analytics().Initialize(); }

void AnalyticsBackground::RecordRoundEnd() {
  platform::Engine* engine = platform::Engine::Current();
  if (!engine || !engine->analytics().initialized()) return;
  // The end is announced while the round is still being settled (the landing figure not yet
  // in place, a fall not yet marked as failed): the line is written a frame later.
  if (auto* self = engine->world().FindFirstActive<AnalyticsBackground>()) {
    self->StartSequence(self->RecordRoundEndNextFrame());
    return;
  }
  WriteRoundEnd(*engine);
}

platform::Sequence AnalyticsBackground::RecordRoundEndNextFrame() {
  co_await platform::WaitNextFrame{};
  WriteRoundEnd(engine());
}

void AnalyticsBackground::WriteRoundEnd(platform::Engine& engine) {
  if (!engine.analytics().initialized()) return;
  // Found, never made: a scene without them records what it has.
  auto* manager = engine.world().FindFirstActive<GameManager>();
  auto* controller = engine.world().FindFirstActive<GameController>();
  platform::GameObject* character = manager ? manager->SpawnedCharacter() : nullptr;
  // The landing figure stands in for a character that landed upright.
  const bool landed = character && !character->activeSelf();
  engine.analytics().Record("round_end", {{"place", manager ? manager->PlaceIndex() : 0},
                                          {"character", manager ? manager->SkinIndex() : 0},
                                          {"trick", manager ? manager->TrickIndex() : 0},
                                          {"ending", landed ? "landing" : "ragdoll"},
                                          {"won", manager && !manager->roundFailed},
                                          {"flips", controller ? controller->FlipCount() : 0}});
}

void AnalyticsBackground::RecordUnlock(bool trick, int index) {
  if (platform::Engine* engine = platform::Engine::Current())
    engine->analytics().Record("unlock", {{"list", trick ? "trick" : "character"}, {"index", index}});
}

}  // namespace game
