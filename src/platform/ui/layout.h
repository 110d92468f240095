// UI layout arithmetic shared by the widgets and the UI system (internal to ui/).
#pragma once

#include "platform/math/math.h"
#include "platform/ui/widgets.h"

namespace platform::ui_layout {

inline Vec2 Mul(Vec2 a, Vec2 b) { return {a.x * b.x, a.y * b.y}; }
inline Vec2 Div(Vec2 a, Vec2 b) { return {b.x != 0 ? a.x / b.x : 0, b.y != 0 ? a.y / b.y : 0}; }

// An object's rect as laid out: size and pivot in its own canvas units, and the map
// from its local units (origin at the pivot) to screen pixels.
struct Frame {
  Vec2 size;
  Vec2 pivot;
  Vec2 origin;  // screen pixels of the pivot
  Vec2 scale;   // screen pixels per local unit (canvas scale times every localScale)

  UiRect LocalRect() const { return {-Mul(pivot, size), Mul(Vec2{1 - pivot.x, 1 - pivot.y}, size)}; }
  Vec2 ToScreen(Vec2 local) const { return origin + Mul(scale, local); }
  Vec2 ToLocal(Vec2 screen) const { return Div(screen - origin, scale); }
  UiRect ScreenRect() const;
};

// The topmost object above (or at) `object` that holds a Canvas, or nullptr.
const GameObject* RootCanvasObject(const GameObject& object);

// The whole screen at one pixel per unit, origin bottom-left: the parent of UI that has no canvas.
Frame ScreenFrame(Vec2 screen);
// The part of the screen a canvas lays out in, pixels: all of it, or above the strip the UI
// system keeps clear (a banner's) unless the canvas covers the banner itself.
UiRect CanvasArea(const Canvas& canvas, Vec2 screen);
Frame CanvasFrame(const Canvas& canvas, Vec2 screen);
// A child's frame inside its parent's: by its RectTransform, or filling the parent.
Frame ChildFrame(const Frame& parent, const GameObject& child);
// The pivot's place in the parent's local units, and where the anchors put it.
Vec2 AnchorPoint(const Frame& parent, const RectTransform& rt);

// Laid out from its root canvas down (from the screen when no canvas is above).
Frame FrameOf(const GameObject& object);
// The frame `object` is laid out in (its parent's, a screen frame at the top).
Frame ParentFrameOf(const GameObject& object);

}  // namespace platform::ui_layout
