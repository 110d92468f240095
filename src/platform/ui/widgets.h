// The UI's components: canvases, rect layout, pictures, text, buttons and scroll views.
//
// Layout is in canvas units. A Canvas maps its reference resolution onto the screen
// with one scale factor; below it each RectTransform places its rect inside its
// parent's rect by anchors, pivot, position and size, and the object's Transform
// localScale (x, y) scales it about its pivot. A UI object without a RectTransform
// fills its parent. The Transform's position and rotation play no part in UI layout.
// Screen points are pixels with the origin at the bottom-left, as Input gives them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/math/math.h"
#include "platform/object/object.h"
#include "platform/object/signal.h"
#include "platform/scene/field_visitor.h"

namespace platform {

class ComponentRegistry;
class UiSystem;

// An axis-aligned rectangle (canvas units or pixels, by context).
struct UiRect {
  Vec2 min, max;
  Vec2 size() const { return max - min; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// A screen-space root of UI. Its rect is the whole screen; everything below it is laid
// out in canvas units and drawn at canvas units x scaleFactor() pixels.
class Canvas : public Component {
 public:
  void Fields(FieldVisitor& v) override;

  // Pixels per canvas unit on a screen of `screen` pixels: the width and height ratios
  // to the reference, averaged in log space by `match` (0 width only, 1 height only).
  static float ScaleFactor(Vec2 screen, Vec2 reference, float match);
  float scaleFactor() const;  // for the current screen
  Vec2 size() const;          // the screen in canvas units

  Vec2 referenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(Vec2 units) { referenceResolution_ = units; }
  float matchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float match) { match_ = Clamp01(match); }
  int sortOrder() const { return sortOrder_; }
  void SetSortOrder(int order) { sortOrder_ = order; }
  // Lays out over the whole screen, the banner's strip included (the adverts' own canvas);
  // other canvases keep above that strip.
  bool coversBanner() const { return coversBanner_; }
  void SetCoversBanner(bool value) { coversBanner_ = value; }

 private:
  Vec2 referenceResolution_{1080, 1920};  // canvas units that fill the screen at scale 1
  float match_ = 0.5f;                    // 0..1
  int sortOrder_ = 0;                     // higher canvases draw on top and take the pointer first
  bool coversBanner_ = false;
};

// Where an object's rect sits inside its parent's rect, in canvas units.
//
// size = parent size * (anchorMax - anchorMin) + sizeDelta; the pivot (0..1 of the own
// rect) sits at the anchor point (anchors lerped by the pivot) + anchoredPosition.
class RectTransform : public Component {
 public:
  void Fields(FieldVisitor& v) override;

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchoredPosition() const { return anchoredPosition_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vec2 a) { anchorMin_ = a; }
  void SetAnchorMax(Vec2 a) { anchorMax_ = a; }
  void SetAnchors(Vec2 min, Vec2 max) { anchorMin_ = min, anchorMax_ = max; }
  void SetPivot(Vec2 p) { pivot_ = p; }
  void SetAnchoredPosition(Vec2 p) { anchoredPosition_ = p; }
  void SetSizeDelta(Vec2 d) { sizeDelta_ = d; }

  // The own rect around the pivot (the pivot at 0, 0), canvas units, before scale.
  UiRect rect() const;
  float rectWidth() const { return rect().width(); }
  float rectHeight() const { return rect().height(); }
  // Sets sizeDelta so the rect is `size` canvas units, whatever the anchors.
  void SetSize(Vec2 size);

  // The pivot relative to the parent's pivot, in the parent's canvas units.
  Vec2 localPositionInParent() const;
  void SetLocalPositionInParent(Vec2 position);

  // The rect on screen, pixels, every scale on the way included.
  UiRect ScreenRect() const;
  // A screen point in the own rect's units, relative to the pivot.
  Vec2 ScreenPointToLocal(Vec2 screen) const;

 private:
  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{};
  Vec2 sizeDelta_{100, 100};
};

// Fades and disables a whole branch of UI.
class CanvasGroup : public Component {
 public:
  void Fields(FieldVisitor& v) override;
  float alpha() const { return alpha_; }
  void SetAlpha(float alpha) { alpha_ = Clamp01(alpha); }
  bool interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool value) { blocksRaycasts_ = value; }

 private:
  float alpha_ = 1;            // multiplies every colour below, 0..1
  bool interactable_ = true;   // false: buttons below do not respond
  bool blocksRaycasts_ = true; // false: the pointer passes through everything below
};

// Something the UI draws; a raycast target takes the pointer over its rect.
class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool value) { raycastTarget_ = value; }

 protected:
  explicit Graphic(Color color, bool raycastTarget) : color_(color), raycastTarget_(raycastTarget) {}
  Color color_;
  bool raycastTarget_;
};

// A flat rounded rectangle, or a picture (PNG) when it has a sprite.
// (Registered as "Image"; the C++ name keeps clear of the pixel buffer type.)
class UiImage : public Graphic {
 public:
  UiImage() : Graphic(Color::White(), true) {}
  void Fields(FieldVisitor& v) override;
  const AssetPath& sprite() const { return sprite_; }
  void SetSprite(AssetPath sprite) { sprite_ = std::move(sprite); }
  float cornerRadius() const { return cornerRadius_; }
  void SetCornerRadius(float units) { cornerRadius_ = units; }
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool value) { preserveAspect_ = value; }

 private:
  AssetPath sprite_;
  float cornerRadius_ = 0;   // canvas units
  bool preserveAspect_ = false;  // fit the sprite inside the rect instead of stretching it
};

// The part of a texture a RawImage shows, 0..1, origin at the picture's bottom-left.
struct UvRect {
  float x = 0, y = 0, width = 1, height = 1;
  void Fields(FieldVisitor& v) {
    v("x", x);
    v("y", y);
    v("width", width);
    v("height", height);
  }
};

// A texture drawn as it is (no corners), with a choice of the part shown.
class RawImage : public Graphic {
 public:
  RawImage() : Graphic(Color::White(), true) {}
  void Fields(FieldVisitor& v) override;
  const AssetPath& texture() const { return texture_; }
  void SetTexture(AssetPath texture) { texture_ = std::move(texture); }
  UvRect uvRect() const { return uvRect_; }
  void SetUvRect(UvRect r) { uvRect_ = r; }

 private:
  AssetPath texture_;
  UvRect uvRect_;
};

// Where text sits in its rect.
enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
const char* TextAnchorName(TextAnchor anchor);  // "upperLeft" .. "lowerRight"
bool TextAnchorFromName(const std::string& name, TextAnchor& out);

// UTF-8 text placed in its rect by its alignment; the renderer measures and draws it.
class Text : public Graphic {
 public:
  Text() : Graphic(Color::Black(), false) {}
  void Fields(FieldVisitor& v) override;
  const std::string& text() const { return text_; }
  void SetText(const std::string& text) { text_ = text; }
  float fontSize() const { return fontSize_; }
  void SetFontSize(float units) { fontSize_ = units; }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) { alignment_ = a; }
  bool bold() const { return bold_; }
  void SetBold(bool value) { bold_ = value; }

 private:
  std::string text_;
  float fontSize_ = 48;  // canvas units per em
  TextAnchor alignment_ = TextAnchor::MiddleCenter;
  bool bold_ = false;
};

// A press and release on it, without a drag in between, clicks it.
class Button : public Component {
 public:
  void Fields(FieldVisitor& v) override;

  // The listeners code adds, called after the authored onClick calls (which stay apart:
  // they are scene data). The rules of Signal hold: bound to their owner, and a listener
  // added or removed during a click takes effect after it.
  Signal<> clicked;
  // A listener bound to `owner`: skipped and dropped once the owner is destroyed.
  SignalConnection AddListener(Component& owner, std::function<void()> listener) {
    return clicked.Connect(owner, std::move(listener));
  }
  // Unbound, for code that is no component (the app, tests).
  SignalConnection AddListener(std::function<void()> listener) { return clicked.Connect(std::move(listener)); }
  // Removes every listener code added, whoever added it; the authored calls stay.
  void RemoveAllListeners() { clicked.DisconnectAll(); }
  // Removes only the listeners bound to `owner`.
  void RemoveListeners(const Component& owner) { clicked.DisconnectAll(owner); }
  int listenerCount() const { return clicked.connectionCount(); }

  bool interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }
  // Interactable, active and enabled, and under no non-interactable CanvasGroup.
  bool IsInteractable() const;

  // Runs the authored calls, then the code listeners, as a click does; nothing when it
  // is not interactable. A listener may destroy the button or reload the scene.
  void Click();

  // The picture tinted by the button's state: the authored one, else the Image on its object.
  UiImage* targetGraphic() const;
  void SetTargetGraphic(UiImage* image) { targetGraphic_ = image; }
  // Held by the pointer (which is still over it) right now.
  bool isPressed() const { return pressed_; }
  // The multiplier for the target graphic's colour in the current state.
  Color currentTint() const;

  Color normalColor() const { return normalColor_; }
  Color pressedColor() const { return pressedColor_; }
  Color disabledColor() const { return disabledColor_; }
  void SetColors(Color normal, Color pressed, Color disabled) {
    normalColor_ = normal, pressedColor_ = pressed, disabledColor_ = disabled;
  }

 private:
  friend class UiSystem;
  bool interactable_ = true;
  EventBinding onClick_;
  Color normalColor_ = Color::White();
  Color pressedColor_{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor_{0.78f, 0.78f, 0.78f, 0.5f};
  Ref<UiImage> targetGraphic_;
  bool pressed_ = false;
};

// A viewport the pointer drags its content through, with inertia and elastic ends.
//
// The content's place is its RectTransform anchoredPosition. Dragging moves it 1:1
// with the pointer; released, it keeps the drag's velocity (when inertia is on), which
// decays as velocity *= decelerationRate^seconds. Past an end, elastic content resists
// the drag like a rubber band and springs back within about `elasticity` seconds.
class ScrollRect : public Component {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  void Fields(FieldVisitor& v) override;
  void OnDisable() override;

  RectTransform* content() const { return content_.get(); }
  void SetContent(RectTransform* content) { content_ = content; }
  // The authored viewport, else the own RectTransform.
  RectTransform* viewport() const;
  void SetViewport(RectTransform* viewport) { viewport_ = viewport; }

  bool horizontal() const { return horizontal_; }
  bool vertical() const { return vertical_; }
  void SetHorizontal(bool value) { horizontal_ = value; }
  void SetVertical(bool value) { vertical_ = value; }
  MovementType movementType() const { return movementType_; }
  void SetMovementType(MovementType type) { movementType_ = type; }
  float elasticity() const { return elasticity_; }
  void SetElasticity(float seconds) { elasticity_ = seconds; }
  float decelerationRate() const { return decelerationRate_; }
  void SetDecelerationRate(float perSecond) { decelerationRate_ = perSecond; }
  bool inertia() const { return inertia_; }
  void SetInertia(bool value) { inertia_ = value; }

  // Canvas units per second, in the content's parent's units.
  Vec2 velocity() const { return velocity_; }
  void SetVelocity(Vec2 unitsPerSecond) { velocity_ = unitsPerSecond; }
  void StopMovement() { velocity_ = {}; }
  bool isDragging() const { return dragging_; }

  // The start and the end of a drag, raised after the authored onBeginDrag / onEndDrag calls.
  Signal<> dragStarted;
  Signal<> dragEnded;

  // One frame of motion (inertia, spring-back), seconds; the UI system calls it after
  // the game's Update.
  void Advance(float dt);

 private:
  friend class UiSystem;
  // Pointer routing, screen pixels.
  void PointerPressed() { velocity_ = {}; }
  void BeginDrag(Vec2 pressPoint);
  void Drag(Vec2 pointer);
  void EndDrag();

  struct Bounds {
    Vec2 min, max;
  };
  // Content and view bounds in screen pixels; content padded to at least the view.
  void UpdateBounds();
  // Pixels the content must move to sit inside the view after moving by `deltaPx`.
  Vec2 CalculateOffset(Vec2 deltaPx) const;
  // Pixels per unit of the content's anchoredPosition.
  Vec2 ContentPixelsPerUnit() const;
  void SetContentPosition(Vec2 position);

  Ref<RectTransform> content_;
  Ref<RectTransform> viewport_;
  bool horizontal_ = true;
  bool vertical_ = false;
  MovementType movementType_ = MovementType::Elastic;
  float elasticity_ = 0.1f;          // seconds to spring back inside
  bool inertia_ = true;
  float decelerationRate_ = 0.135f;  // velocity left after one second of gliding, 0..1
  EventBinding onBeginDrag_;
  EventBinding onEndDrag_;

  Vec2 velocity_{};
  bool dragging_ = false;
  Vec2 pointerStart_{};
  Vec2 contentStart_{};
  Vec2 prevPosition_{};
  Bounds viewBounds_{};
  Bounds contentBounds_{};
};

const char* MovementTypeName(ScrollRect::MovementType type);

// Registers Canvas, RectTransform, CanvasGroup, Image, RawImage, Text, Button and
// ScrollRect, and the methods scene data may bind to events.
void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace platform
