/*
 * Computes where UI objects sit on the screen and gives the UI components their behaviour: saved
 * fields, clicks, tints and scrolling. Layout keeps no cached result: FrameOf finds the topmost
 * canvas above an object and recurses down from it, turning each parent's frame into its child's,
 * so a changed anchor or scale shows in the next query. Scrolling measures content and view in
 * screen pixels, works out a correction there, and converts it back to the units of
 * anchoredPosition. A drag runs through BeginDrag, Drag and EndDrag, while Advance, called once a
 * frame, records its speed and then carries on the glide or spring-back.
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/engine.h"
#include "platform/scene/registry.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"

namespace platform {

using ui_layout::Div;
using ui_layout::Frame;
using ui_layout::Mul;

// ------------------------------------------------------------------ layout

namespace ui_layout {

UiRect Frame::ScreenRect() const {
  UiRect local = LocalRect();
  Vec2 a = ToScreen(local.min), b = ToScreen(local.max);
  // A negative scale mirrors the rect; min and max stay ordered.
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// Each canvas found on the way up replaces the one before, so the topmost wins. A canvas nested
// under another is therefore laid out as an ordinary child, and its own reference resolution does
// not affect the frames. Gives nullptr when no canvas is at or above the object.
const GameObject* RootCanvasObject(const GameObject& object) {
  const GameObject* root = nullptr;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) root = &t->gameObject();
  return root;
}

// With the pivot and origin both at zero and a scale of one, local units in this frame are screen
// pixels. It stands in as the parent of whatever has no parent frame of its own.
Frame ScreenFrame(Vec2 screen) { return {screen, {0, 0}, {0, 0}, {1, 1}}; }

UiRect CanvasArea(const Canvas& canvas, Vec2 screen) {
  float reserved = canvas.coversBanner() ? 0.0f : canvas.engine().ui().reservedBottom();
  // Never more than half the screen, whatever asks for it.
  reserved = std::clamp(reserved, 0.0f, screen.y * 0.5f);
  return {{0, reserved}, screen};
}

// The frame's size is in canvas units, while its origin is the screen pixel where the pivot lies.
// The scale has to come from the same area and formula as Canvas::scaleFactor(), or sizes reported
// by the canvas would disagree with the layout.
Frame CanvasFrame(const Canvas& canvas, Vec2 screen) {
  UiRect area = CanvasArea(canvas, screen);
  Vec2 size = area.size();
  float s = Canvas::ScaleFactor(size, canvas.referenceResolution(), canvas.matchWidthOrHeight());
  // Only the pivot is taken from a root canvas's RectTransform. Its anchors, position and size
  // have no effect, because the canvas fills its area.
  const auto* rt = canvas.gameObject().GetComponent<RectTransform>();
  Vec2 pivot = rt ? rt->pivot() : Vec2{0.5f, 0.5f};
  return {size / s, pivot, area.min + Mul(pivot, size), {s, s}};
}

// Measured from the parent's pivot, in the parent's units. For a parent 1000 wide with pivot 0.5,
// the left edge is at -500; a child with anchors 0 to 0.5 and pivot 0.5 has its anchor point at
// -500 + 1000 * 0.25 = -250.
Vec2 AnchorPoint(const Frame& parent, const RectTransform& rt) {
  Vec2 parentMin = -Mul(parent.pivot, parent.size);
  Vec2 span = rt.anchorMax() - rt.anchorMin();
  return parentMin + Mul(parent.size, rt.anchorMin() + Mul(span, rt.pivot()));
}

Frame ChildFrame(const Frame& parent, const GameObject& child) {
  Vec3 s3 = child.transform().localScale();
  Vec2 localScale{s3.x, s3.y};
  Frame f;
  Vec2 position;
  if (const auto* rt = child.GetComponent<RectTransform>()) {
    // Anchors that are apart make the size follow the parent: 0 to 1 with a sizeDelta of -40 in a
    // parent 1000 wide gives 960. Anchors that coincide leave sizeDelta as the whole size.
    f.size = Mul(parent.size, rt->anchorMax() - rt->anchorMin()) + rt->sizeDelta();
    f.pivot = rt->pivot();
    position = AnchorPoint(parent, *rt) + rt->anchoredPosition();
  } else {
    // Stretched over the parent, pivot in the middle.
    f.size = parent.size;
    f.pivot = {0.5f, 0.5f};
    position = parent.LocalRect().center();
  }
  // The position is in the parent's units, so the parent's scale alone maps it to the screen. The
  // child's own scale enters on the next line and so resizes the child about its pivot without
  // moving the pivot.
  f.origin = parent.ToScreen(position);
  f.scale = Mul(parent.scale, localScale);
  return f;
}

namespace {

// Down from the root canvas (or the top object) to `object`, recursing rather than
// collecting the chain: layout runs for every widget every frame and must not allocate.
Frame FrameBelow(const GameObject& object, const GameObject* rootCanvas, Vec2 screen) {
  // The climb ends at the root canvas, so transforms above it have no influence. When rootCanvas
  // is null this never matches, and the climb ends at the top object, which is placed straight in
  // the screen's pixels.
  if (&object == rootCanvas) return CanvasFrame(*rootCanvas->GetComponent<Canvas>(), screen);
  const Transform* parent = object.transform().parent();
  if (!parent) return ChildFrame(ScreenFrame(screen), object);
  return ChildFrame(FrameBelow(parent->gameObject(), rootCanvas, screen), object);
}

}  // namespace

Frame FrameOf(const GameObject& object) {
  return FrameBelow(object, RootCanvasObject(object), object.engine().input().screenSize());
}

Frame ParentFrameOf(const GameObject& object) {
  const Transform* parent = object.transform().parent();
  // A root canvas counts as having no parent even when its object sits under another one, matching
  // where FrameBelow stops.
  if (!parent || ui_layout::RootCanvasObject(object) == &object)
    return ScreenFrame(object.engine().input().screenSize());
  return FrameOf(parent->gameObject());
}

}  // namespace ui_layout

// ------------------------------------------------------------------ Canvas

void Canvas::Fields(FieldVisitor& v) {
  v("referenceResolution", referenceResolution_);
  // Ranges are checked only while reading, after the visitor has had the field. The setter does
  // not check this one, which is why ScaleFactor also handles sizes that are not positive.
  if (v.reading() && (referenceResolution_.x <= 0 || referenceResolution_.y <= 0))
    v.Reject("referenceResolution", "must be positive in both directions");
  v("matchWidthOrHeight", match_);
  if (v.reading() && (match_ < 0 || match_ > 1)) v.Reject("matchWidthOrHeight", "must be between 0 and 1");
  v("sortOrder", sortOrder_);
  v("coversBanner", coversBanner_);
}

float Canvas::ScaleFactor(Vec2 screen, Vec2 reference, float match) {
  // Callers divide by the result, and the logarithms below need positive ratios, so an empty
  // screen or reference gives 1.
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
  float logWidth = std::log2(screen.x / reference.x);
  float logHeight = std::log2(screen.y / reference.y);
  float m = Clamp01(match);
  // Blending logarithms makes opposite ratios cancel: twice the width and half the height give 1
  // at match 0.5, where a plain average would give 1.25. A 1080 x 2400 area against 1080 x 1920
  // has ratios 1 and 1.25, and at 0.5 gives the square root of 1.25, about 1.118.
  return std::exp2(logWidth + (logHeight - logWidth) * m);
}

float Canvas::scaleFactor() const {
  return ScaleFactor(ui_layout::CanvasArea(*this, engine().input().screenSize()).size(), referenceResolution_, match_);
}

Vec2 Canvas::size() const { return ui_layout::CanvasArea(*this, engine().input().screenSize()).size() / scaleFactor(); }

// ------------------------------------------------------------------ RectTransform

void RectTransform::Fields(FieldVisitor& v) {
  v("anchorMin", anchorMin_);
  v("anchorMax", anchorMax_);
  v("pivot", pivot_);
  v("anchoredPosition", anchoredPosition_);
  v("sizeDelta", sizeDelta_);
}

UiRect RectTransform::rect() const { return ui_layout::FrameOf(gameObject()).LocalRect(); }

void RectTransform::SetSize(Vec2 size) {
  Frame parent = ui_layout::ParentFrameOf(gameObject());
  // The inverse of the size rule in ChildFrame: 500 wanted in a parent 1000 wide with anchors 0.2
  // to 0.8 stores 500 - 600 = -100. It holds for the parent's size and the anchors at the time of
  // the call; if the anchors are apart, a later change of the parent's size changes the rect too.
  sizeDelta_ = size - Mul(parent.size, anchorMax_ - anchorMin_);
}

Vec2 RectTransform::localPositionInParent() const {
  Frame parent = ui_layout::ParentFrameOf(gameObject());
  return ui_layout::AnchorPoint(parent, *this) + anchoredPosition_;
}

// The anchor point depends on the anchors and the pivot, so set those first; changing them
// afterwards moves the object.
void RectTransform::SetLocalPositionInParent(Vec2 position) {
  Frame parent = ui_layout::ParentFrameOf(gameObject());
  anchoredPosition_ = position - ui_layout::AnchorPoint(parent, *this);
}

UiRect RectTransform::ScreenRect() const { return ui_layout::FrameOf(gameObject()).ScreenRect(); }

Vec2 RectTransform::ScreenPointToLocal(Vec2 screen) const { return ui_layout::FrameOf(gameObject()).ToLocal(screen); }

// ------------------------------------------------------------------ CanvasGroup and graphics

void CanvasGroup::Fields(FieldVisitor& v) {
  v("alpha", alpha_);
  if (v.reading() && (alpha_ < 0 || alpha_ > 1)) v.Reject("alpha", "must be between 0 and 1");
  v("interactable", interactable_);
  v("blocksRaycasts", blocksRaycasts_);
}

void UiImage::Fields(FieldVisitor& v) {
  v("color", color_);
  v("sprite", sprite_);
  v("cornerRadius", cornerRadius_);
  if (v.reading() && cornerRadius_ < 0) v.Reject("cornerRadius", "must not be negative");
  v("raycastTarget", raycastTarget_);
  v("preserveAspect", preserveAspect_);
}

void RawImage::Fields(FieldVisitor& v) {
  v("texture", texture_);
  v("color", color_);
  v("uvRect", uvRect_);
  v("raycastTarget", raycastTarget_);
}

namespace {
// In the order of TextAnchor, because both functions below use the enum's value as the index. A
// new anchor needs its name at the same place here and a higher bound in the search loop.
constexpr const char* kAnchorNames[] = {"upperLeft", "upperCenter", "upperRight",  "middleLeft", "middleCenter",
                                        "middleRight", "lowerLeft", "lowerCenter", "lowerRight"};
}

const char* TextAnchorName(TextAnchor anchor) { return kAnchorNames[static_cast<int>(anchor)]; }

bool TextAnchorFromName(const std::string& name, TextAnchor& out) {
  for (int i = 0; i < 9; ++i)
    if (name == kAnchorNames[i]) {
      out = static_cast<TextAnchor>(i);
      return true;
    }
  return false;
}

void Text::Fields(FieldVisitor& v) {
  v("text", text_);
  v("fontSize", fontSize_);
  if (v.reading() && fontSize_ <= 0) v.Reject("fontSize", "must be positive");
  v("color", color_);
  // Starts as the current name, so the alignment is kept if the visitor leaves the string alone.
  std::string name = TextAnchorName(alignment_);
  v("alignment", name);
  // The conversion must come first in the condition, as it is also what stores the alignment. An
  // unknown name leaves the old value in place.
  if (!TextAnchorFromName(name, alignment_) && v.reading())
    v.Reject("alignment", "unknown alignment '" + name + "' (upperLeft, upperCenter, ... lowerRight)");
  v("bold", bold_);
  v("raycastTarget", raycastTarget_);
}

// ------------------------------------------------------------------ Button

void Button::Fields(FieldVisitor& v) {
  v("interactable", interactable_);
  v("onClick", onClick_);
  v("normalColor", normalColor_);
  v("pressedColor", pressedColor_);
  v("disabledColor", disabledColor_);
  v("targetGraphic", targetGraphic_);
}

bool Button::IsInteractable() const {
  if (!interactable_ || !isActiveAndEnabled()) return false;
  // Starts at the button's own object, so a group beside the button counts as well. One blocking
  // group anywhere above is enough, and an inner group cannot switch the branch back on; disabled
  // groups are passed over.
  for (const Transform* t = &transform(); t; t = t->parent())
    for (auto* group : t->gameObject().GetComponents<CanvasGroup>())
      if (group->enabled() && !group->interactable()) return false;
  return true;
}

void Button::Click() {
  if (!IsInteractable()) return;
  // Both taken before the first call runs: a call may destroy this button, reload the
  // scene or add listeners.
  EventBinding authored = onClick_;
  auto listeners = clicked.Hold();
  // From here on only the two local copies may be used, as this object may be gone once a call has
  // run.
  authored.Invoke();
  listeners.Emit();
}

UiImage* Button::targetGraphic() const {
  // Once a graphic has been assigned, the fallback is off even if the reference now gives null, so
  // the button does not start tinting its own image instead. Callers must expect null from either
  // path.
  if (targetGraphic_.WasAssigned()) return targetGraphic_.get();
  return gameObject().GetComponent<UiImage>();
}

Color Button::currentTint() const {
  // Tested before pressed_, so a button disabled while it is held shows the disabled colour.
  if (!IsInteractable()) return disabledColor_;
  return pressed_ ? pressedColor_ : normalColor_;
}

// ------------------------------------------------------------------ ScrollRect

const char* MovementTypeName(ScrollRect::MovementType type) {
  switch (type) {
    case ScrollRect::MovementType::Unrestricted: return "unrestricted";
    case ScrollRect::MovementType::Elastic: return "elastic";
    case ScrollRect::MovementType::Clamped: return "clamped";
  }
  return "elastic";
}

void ScrollRect::Fields(FieldVisitor& v) {
  v("content", content_);
  v("viewport", viewport_);
  v("horizontal", horizontal_);
  v("vertical", vertical_);
  std::string type = MovementTypeName(movementType_);
  v("movementType", type);
  bool known = false;
  // Each movement type must be listed here and in MovementTypeName, or its name would be rejected
  // on reading. An unknown name leaves movementType_ as it was.
  for (auto t : {MovementType::Unrestricted, MovementType::Elastic, MovementType::Clamped})
    if (type == MovementTypeName(t)) movementType_ = t, known = true;
  if (!known && v.reading())
    v.Reject("movementType", "unknown movement type '" + type + "' (unrestricted, elastic, clamped)");
  v("elasticity", elasticity_);
  if (v.reading() && elasticity_ < 0) v.Reject("elasticity", "must not be negative");
  v("inertia", inertia_);
  v("decelerationRate", decelerationRate_);
  if (v.reading() && (decelerationRate_ < 0 || decelerationRate_ > 1))
    v.Reject("decelerationRate", "must be between 0 and 1");
  v("onBeginDrag", onBeginDrag_);
  v("onEndDrag", onEndDrag_);
}

void ScrollRect::OnDisable() {
  // A drag in progress is ended (with its notifications) by the UI system's next input step.
  velocity_ = {};
}

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* v = viewport_.get()) return v;
  return gameObject().GetComponent<RectTransform>();
}

// The parent's scale is the right one, since anchoredPosition is in the parent's units and the
// content's own scale does not affect it. Dereferences content_, so callers check it first.
Vec2 ScrollRect::ContentPixelsPerUnit() const { return ui_layout::ParentFrameOf(content_->gameObject()).scale; }

void ScrollRect::UpdateBounds() {
  RectTransform* content = content_.get();
  UiRect view = viewport() ? viewport()->ScreenRect() : ui_layout::FrameOf(gameObject()).ScreenRect();
  viewBounds_ = {view.min, view.max};
  if (!content) {
    // Without content the two bounds are equal, which makes every offset at rest zero.
    contentBounds_ = viewBounds_;
    return;
  }
  UiRect c = content->ScreenRect();
  Vec2 size = c.size(), centre = c.center();
  Vec2 viewSize = view.size();
  // Content smaller than the view behaves as if it were the view's size, placed by its pivot.
  Vec2 pivot = content->pivot();
  Vec2 excess = viewSize - size;
  // Moves the centre so that the padded bounds grow away from the pivot. With a view from 0 to
  // 1000, content from 600 to 1000 and pivot 1, the excess is 600 and the centre goes from 800 to
  // 500, giving bounds of 0 to 1000: short content resting at the top counts as in place.
  if (excess.x > 0) centre.x -= excess.x * (pivot.x - 0.5f), size.x = viewSize.x;
  if (excess.y > 0) centre.y -= excess.y * (pivot.y - 0.5f), size.y = viewSize.y;
  contentBounds_ = {centre - size * 0.5f, centre + size * 0.5f};
}

Vec2 ScrollRect::CalculateOffset(Vec2 deltaPx) const {
  Vec2 offset{};
  if (movementType_ == MovementType::Unrestricted) return offset;
  // Below a thousandth of a pixel the content counts as in place.
  constexpr float kSlack = 0.001f;
  auto axis = [&](float contentMin, float contentMax, float viewMin, float viewMax, float delta) {
    // Negative when the content's lower edge has come inside the view, and maxOffset is positive
    // when its upper edge has. With a view from 0 to 1000 and content from -500 to 1000, a delta
    // of 600 puts the lower edge at 100, and the result is -100.
    float minOffset = viewMin - (contentMin + delta);
    float maxOffset = viewMax - (contentMax + delta);
    if (minOffset < -kSlack) return minOffset;
    if (maxOffset > kSlack) return maxOffset;
    return 0.0f;
  };
  if (horizontal_)
    offset.x = axis(contentBounds_.min.x, contentBounds_.max.x, viewBounds_.min.x, viewBounds_.max.x, deltaPx.x);
  if (vertical_)
    offset.y = axis(contentBounds_.min.y, contentBounds_.max.y, viewBounds_.min.y, viewBounds_.max.y, deltaPx.y);
  return offset;
}

// An axis that does not scroll keeps the content's present coordinate, whatever the caller worked
// out for it. Needs content_ to be set.
void ScrollRect::SetContentPosition(Vec2 position) {
  RectTransform* content = content_.get();
  Vec2 p = content->anchoredPosition();
  if (horizontal_) p.x = position.x;
  if (vertical_) p.y = position.y;
  content->SetAnchoredPosition(p);
}

namespace {

// How far content dragged `overStretch` past an end shows: less and less of the pull.
float RubberDelta(float overStretch, float viewSize) {
  if (viewSize <= 0) return 0;
  float sign = overStretch < 0 ? -1.0f : 1.0f;
  // Close to 0.55 of the pull at first, and always less than the view size. In a view of 1000, a
  // pull of 100 shows about 52 and a pull of 1000 about 355. The sign of the pull is kept.
  return (1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1)) * viewSize * sign;
}

// Critically damped spring towards target over about smoothTime seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
  // An elasticity of 0 is allowed by the field check, so this floor prevents a division by zero
  // and makes the spring practically instant.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  // A polynomial approximation of exp(-x), which stays between 0 and 1 for any positive step, so
  // long frames do not make the spring blow up.
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  // Never overshoot the target.
  if ((target - current > 0) == (out > target)) {
    out = target;
    velocity = 0;
  }
  return out;
}

// Below this speed (canvas units per second) motion stops.
constexpr float kRestSpeed = 1;

}  // namespace

void ScrollRect::BeginDrag(Vec2 pressPoint) {
  // Without content no drag starts and nothing is raised; dragging_ stays false, so later Drag and
  // EndDrag calls do nothing.
  if (!content_) return;
  UpdateBounds();
  pointerStart_ = pressPoint;
  contentStart_ = content_->anchoredPosition();
  prevPosition_ = contentStart_;
  // Set before the calls below, so that they see isDragging() as true and the start positions
  // already recorded.
  dragging_ = true;
  EventBinding authored = onBeginDrag_;
  auto listeners = dragStarted.Hold();
  authored.Invoke();
  listeners.Emit();
}

void ScrollRect::Drag(Vec2 pointer) {
  RectTransform* content = content_.get();
  if (!dragging_ || !content) return;
  UpdateBounds();
  Vec2 ppu = ContentPixelsPerUnit();
  // Measured from the start of the drag rather than added up frame by frame, so rounding and the
  // resistance at the ends do not build up, and the content returns to the pointer when it comes
  // back.
  Vec2 position = contentStart_ + Div(pointer - pointerStart_, ppu);
  // The bounds were just measured with the content at its current position, so the delta passed is
  // the step from there, not the distance from the start of the drag.
  Vec2 offset = Div(CalculateOffset(Mul(position - content->anchoredPosition(), ppu)), ppu);
  position += offset;
  if (movementType_ == MovementType::Elastic) {
    Vec2 viewSize = Div(viewBounds_.max - viewBounds_.min, ppu);
    // The offset has already put the content exactly at the end; this lets part of the pull show
    // again. An offset of -100 in a view of 1000 subtracts about -52, leaving the content 52 units
    // past the end.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, viewSize.x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, viewSize.y);
  }
  SetContentPosition(position);
}

void ScrollRect::EndDrag() {
  if (!dragging_) return;
  // Cleared before the calls, so they see the drag as over and a second EndDrag raises nothing.
  // The content is not checked: a drag whose content has gone still raises its end.
  dragging_ = false;
  EventBinding authored = onEndDrag_;
  auto listeners = dragEnded.Hold();
  authored.Invoke();
  listeners.Emit();
}

void ScrollRect::Advance(float dt) {
  RectTransform* content = content_.get();
  if (!content || dt <= 0) return;
  UpdateBounds();
  Vec2 ppu = ContentPixelsPerUnit();
  Vec2 offset = Div(CalculateOffset({}), ppu);
  Vec2 current = content->anchoredPosition();
  // Held content is moved by Drag alone. Otherwise there is work when the content glides or lies
  // outside its limits, even with no speed, for instance after the view was resized.
  if (!dragging_ && (offset != Vec2{} || velocity_ != Vec2{})) {
    Vec2 position = current;
    float* pos[2] = {&position.x, &position.y};
    float* vel[2] = {&velocity_.x, &velocity_.y};
    const float off[2] = {offset.x, offset.y};
    const float cur[2] = {current.x, current.y};
    const bool enabled[2] = {horizontal_, vertical_};
    for (int a = 0; a < 2; ++a) {
      if (!enabled[a]) {
        *vel[a] = 0;
      } else if (movementType_ == MovementType::Elastic && off[a] != 0) {
        // SmoothDamp starts from the present speed, so content flung past an end runs on a little
        // before it is drawn back. The target is the current position plus the correction, worked
        // out anew each frame.
        float speed = *vel[a];
        *pos[a] = SmoothDamp(cur[a], cur[a] + off[a], speed, elasticity_, dt);
        if (std::fabs(speed) < kRestSpeed) speed = 0;
        *vel[a] = speed;
      } else if (inertia_) {
        *vel[a] *= std::pow(decelerationRate_, dt);
        if (std::fabs(*vel[a]) < kRestSpeed) *vel[a] = 0;
        *pos[a] += *vel[a] * dt;
      } else {
        *vel[a] = 0;
      }
    }
    if (movementType_ == MovementType::Clamped)
      position += Div(CalculateOffset(Mul(position - current, ppu)), ppu);
    SetContentPosition(position);
  }
  if (dragging_ && inertia_) {
    // The drag's velocity, smoothed over the last few frames.
    Vec2 frameVelocity = (content->anchoredPosition() - prevPosition_) / dt;
    // At 60 frames a second each frame brings the velocity a sixth of the way to the latest speed,
    // so one jerky frame before the release counts for little. From a tenth of a second upwards
    // the frame's own speed is taken whole; the cap stops it from going beyond.
    float t = std::min(1.0f, dt * 10);
    velocity_ = velocity_ + (frameVelocity - velocity_) * t;
    if (!horizontal_) velocity_.x = 0;
    if (!vertical_) velocity_.y = 0;
  }
  // Recorded on every frame that gets this far, dragged or not, so the next frame's speed covers
  // exactly one frame of movement.
  prevPosition_ = content->anchoredPosition();
}

// ------------------------------------------------------------------ registration

void RegisterUiComponents(ComponentRegistry& registry) {
  registry.Register<Canvas>("Canvas");
  registry.Register<RectTransform>("RectTransform");
  registry.Register<CanvasGroup>("CanvasGroup");
  registry.Register<UiImage>("Image");
  registry.Register<RawImage>("RawImage");
  registry.Register<Text>("Text");
  registry.Register<Button>("Button");
  registry.Register<ScrollRect>("ScrollRect");

  // Names are given as strings, apart from the C++ ones, so renaming a method in code leaves its
  // registered name unchanged. A method that scene events should be able to call needs its own
  // line here.
  registry.Method<Button>("Click", &Button::Click);
  registry.Method<Button>("SetInteractable", &Button::SetInteractable);
  registry.Method<Text>("SetText", &Text::SetText);
  registry.Method<CanvasGroup>("SetAlpha", &CanvasGroup::SetAlpha);
  registry.Method<CanvasGroup>("SetInteractable", &CanvasGroup::SetInteractable);
  registry.Method<ScrollRect>("StopMovement", &ScrollRect::StopMovement);
  registry.Method<ScrollRect>("SetInertia", &ScrollRect::SetInertia);
}

}  // namespace platform
