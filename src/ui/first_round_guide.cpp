#include "ui/first_round_guide.h"

#include <cmath>

#include "core/game_controller.h"
#include "core/save_manager.h"
#include "localization/localization_base.h"
#include "platform/engine/engine.h"

namespace game {

namespace {
constexpr float kTau = 6.2831853f;
}  // namespace

void FirstRoundGuide::Start() {
  done_ = SaveManager::Get(kDoneKey, 0) != 0;
  if (auto* h = hand.get()) handRest_ = h->anchoredPosition();
  SetWords(pressKey);
  Show(!done_);
}

bool FirstRoundGuide::showing() const {
  const platform::GameObject* g = guide.get();
  return g && g->activeSelf();
}

void FirstRoundGuide::Show(bool show) {
  if (auto* g = guide.get()) g->SetActive(show);
}

void FirstRoundGuide::SetWords(const std::string& key) {
  if (auto* w = words.get()) {
    // A key the table lacks leaves the authored words.
    if (auto text = LocalizationBase::GetText(key)) w->SetText(*text);
  }
}

void FirstRoundGuide::Update() {
  const RoundWatch::Changes c = watch_.Look(engine());
  if (done_) return;
  if (c.tookOff || c.tippedOver) {
    done_ = true;
    SaveManager::Set(kDoneKey, 1);
    Show(false);
    return;
  }
  // Only while the round waits for the press: not in the menu behind a restart, nor after it.
  const bool waiting = GameController::Instance().State() == GameState::Playing && GameController::Instance().inputEnabled;
  Show(waiting);
  if (!waiting) return;
  const bool held = engine().input().PointerHeld() || c.pressed;
  if (held != held_) {
    held_ = held;
    SetWords(held ? holdKey : pressKey);
  }
  Animate(engine().time().unscaledDeltaTime(), held);
}

void FirstRoundGuide::Animate(float dt, bool held) {
  clock_ += dt;
  const float phase = std::fmod(clock_ / std::max(period, 0.1f), 1.0f);
  // Down quickly, hold, up slowly: a press and hold, shown again and again. Held, the hand stays down.
  float down = held ? 1.0f : phase < 0.2f ? phase / 0.2f : phase < 0.65f ? 1.0f : phase < 0.85f ? 1 - (phase - 0.65f) / 0.2f : 0.0f;
  down = 0.5f - 0.5f * std::cos(down * kTau / 2);
  if (auto* h = hand.get()) h->SetAnchoredPosition({handRest_.x, handRest_.y - pressDepth * down});
  if (auto* r = ring.get()) {
    // The ripple grows and fades while the finger is down.
    const float spread = held ? std::fmod(clock_ * 1.2f, 1.0f) : (phase < 0.2f ? 0.0f : std::min((phase - 0.2f) / 0.6f, 1.0f));
    const float s = 0.6f + 0.8f * spread;
    r->transform().SetLocalScale({s, s, 1});
    platform::Color col = r->color();
    col.a = (down > 0.5f || held) ? 0.55f * (1 - spread) : 0.0f;
    r->SetColor(col);
  }
}

}  // namespace game
