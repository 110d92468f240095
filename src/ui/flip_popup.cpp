/*
 * The labels work as a ring: Show takes the next one and sets its age to 0, and Update ages the
 * running ones until their time is up and hides them again. Age is the only running flag, negative
 * meaning idle, so Animate may be called for any index. Awake sizes pops_ from labels, and Show
 * does nothing while pops_ is empty.
 */
#include "ui/flip_popup.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"

namespace game {

namespace {

// A spring-in: overshoots to 1.25 a tenth of the way in, then settles at 1.
float PopCurve(float t) {
  if (t < 0.1f) return 1.25f * platform::SmoothStep(0, 1, t / 0.1f);
  if (t < 0.25f) return 1.25f - 0.25f * platform::SmoothStep(0, 1, (t - 0.1f) / 0.15f);
  return 1;
}

platform::Color Mix(platform::Color a, platform::Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// Remembers where each label was authored. Animate computes positions from this start rather than
// from the current one, so repeated pop-ups do not drift upwards.
void FlipPopup::Awake() {
  pops_.assign(labels.size(), Pop{});
  for (size_t i = 0; i < labels.size(); ++i) {
    platform::Text* label = labels[i].get();
    if (!label) continue;
    if (auto* rect = label->gameObject().GetComponent<platform::RectTransform>()) pops_[i].start = rect->anchoredPosition();
    label->gameObject().SetActive(false);
  }
}

void FlipPopup::Show(int count) {
  if (pops_.empty()) return;
  const size_t i = next_;
  // The turn passes on even if the slot turns out to be empty; that flip then shows nothing. With
  // more flips than labels in flight, the oldest pop-up is restarted.
  next_ = (next_ + 1) % pops_.size();
  platform::Text* label = labels[i].get();
  if (!label) return;
  Pop& pop = pops_[i];
  pop.age = 0;
  // With the default 0.22, the third flip gives 1.44, and from the seventh on (2.32) the cap of
  // 2.2 holds.
  pop.scale = std::min(1 + growPerFlip * static_cast<float>(std::max(count, 1) - 1), maxScale);
  label->SetText(text);
  label->SetColor(Mix(firstColor, hotColor, std::clamp((static_cast<float>(count) - 1) / 4, 0.0f, 1.0f)));
  label->gameObject().SetActive(true);
  // Poses the label for age 0 at once, so it does not appear with the scale and height left from
  // its last use.
  Animate(i, 0);
}

void FlipPopup::Animate(size_t i, float dt) {
  Pop& pop = pops_[i];
  platform::Text* label = labels[i].get();
  if (pop.age < 0 || !label) return;
  pop.age += dt;
  const float t = pop.age / std::max(seconds, 1e-3f);
  if (t >= 1) {
    pop.age = -1;
    label->gameObject().SetActive(false);
    return;
  }
  const float s = pop.scale * PopCurve(t);
  label->transform().SetLocalScale({s, s, 1});
  if (auto* rect = label->gameObject().GetComponent<platform::RectTransform>())
    rect->SetAnchoredPosition({pop.start.x, pop.start.y + rise * platform::SmoothStep(0, 1, t)});
  platform::Color c = label->color();
  c.a = t < 0.6f ? 1 : 1 - platform::SmoothStep(0, 1, (t - 0.6f) / 0.4f);
  label->SetColor(c);
}

void FlipPopup::Update() {
  const RoundWatch::Changes c = watch_.Look(engine());
  const float dt = engine().time().unscaledDeltaTime();
  // Running pop-ups age before new ones are added, so a new one does not lose this frame's time.
  for (size_t i = 0; i < pops_.size(); ++i) Animate(i, dt);
  // Two flips gained in one look, bringing the count to 5, call Show(4) and then Show(5).
  for (int k = c.flipsGained; k > 0; --k) Show(c.flipCount - k + 1);
}

int FlipPopup::showing() const {
  return static_cast<int>(std::count_if(pops_.begin(), pops_.end(), [](const Pop& p) { return p.age >= 0; }));
}

}  // namespace game
