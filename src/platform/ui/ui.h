// The UI service: pointer routing to widgets, the widgets' own per-frame work, and
// the list of shapes the renderer draws for them.
//
// Routing: a press goes to the topmost raycast target under the pointer (canvases by
// sortOrder, then depth first, later siblings on top); it holds the nearest Button and
// the nearest ScrollRect at or above that target. Released on the same button without
// a drag, it clicks. Moved more than kDragThreshold pixels over a ScrollRect, it drags
// that ScrollRect instead, and the release clicks nothing.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/math.h"
#include "platform/object/ref.h"
#include "platform/ui/widgets.h"

namespace platform {

class Engine;
class Input;

// One shape for the renderer, in draw order.
struct UiDrawItem {
  enum Kind { Rect, Image, Text };
  Kind kind = Rect;
  Vec2 min, max;            // screen pixels, origin bottom-left
  Color color;              // tints and group alpha applied
  float cornerRadius = 0;   // pixels
  std::string texture;      // Image: asset path under assets/
  Vec2 uvMin{0, 0}, uvMax{1, 1};  // Image: as DrawImage takes them, (0, 0) the picture's top-left
  std::string text;         // Text: UTF-8
  float fontSize = 0;       // Text: pixels per em
  int hAlign = 0;           // Text: 0 left, 1 centre, 2 right (as TextAlign)
  int vAlign = 0;           // Text: 0 top, 1 middle, 2 bottom (as VerticalAlign)
  bool bold = false;
};

class UiSystem {
 public:
  // A press that moves further than this (screen pixels) becomes a drag.
  static constexpr float kDragThreshold = 10;

  explicit UiSystem(Engine& engine);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  // Routes this frame's pointer to the topmost widget (clicks, drags).
  void ProcessInput(const Input& input);
  // Scrolling inertia and other widget motion, seconds of game time.
  void Update(float dt);
  // The screen point (pixels) at the centre of the widget at an object path, if it is shown:
  // the object is active, under an active canvas, and its centre is on the screen.
  std::optional<Vec2> LocateWidget(std::string_view path) const;

  // Every shape of every active canvas, in draw order (appended to `out`).
  void CollectDrawList(std::vector<UiDrawItem>& out) const;
  // The same list written over `items` from its start: a renderer that keeps its list from
  // frame to frame allocates nothing for it once the screen has been shown.
  void RefillDrawList(std::vector<UiDrawItem>& items) const;
  // The object of the topmost raycast target under a screen point, or nullptr.
  GameObject* Raycast(Vec2 screen) const;
  // The current press (or the one released this frame) started on a UI raycast target.
  bool pointerOverUi() const { return overUi_; }

  // Text measuring as the renderer draws it: the width of the widest line and the height of
  // the block of `utf8` at `size` units per em, in those same units, broken at spaces into
  // lines no wider than `maxWidth` where it can be (as a label wider than its rect is drawn;
  // 0: no breaking). None until one is installed (a font-only one for tests and tools:
  // platform/render/font.h's FontMeasurer).
  using TextMeasurer = std::function<Vec2(std::string_view utf8, float size, bool bold, float maxWidth)>;
  void SetTextMeasurer(TextMeasurer measurer) { measurer_ = std::move(measurer); }
  bool canMeasureText() const { return static_cast<bool>(measurer_); }
  std::optional<Vec2> MeasureText(std::string_view utf8, float size, bool bold, float maxWidth = 0) const;
  // A label's own text at its own size and weight in its own rect, canvas units.
  std::optional<Vec2> MeasureText(const Text& label) const;

  // A strip at the bottom of the screen, pixels, that canvases keep clear of (a banner's).
  void SetReservedBottom(float pixels) { reservedBottom_ = pixels > 0 ? pixels : 0; }
  float reservedBottom() const { return reservedBottom_; }

  // The sound every button plays when the pointer clicks it (0: none), before its listeners.
  void SetClickSound(int sound) { clickSound_ = sound; }
  int clickSound() const { return clickSound_; }

 private:
  struct Press {
    bool active = false;
    Vec2 start{};
    Ref<Button> button;
    Ref<ScrollRect> scroll;
    bool dragging = false;
  };
  void BeginPress(Vec2 point);
  void TrackPress(Vec2 point);
  void ReleasePress(Vec2 point);
  void CancelPress();
  void SetPressed(Button* button, bool pressed);
  // Size in pixels of a PNG under assets/ (read from its header once), if it can be read.
  std::optional<Vec2> TextureSize(const std::string& path) const;
  void Fill(std::vector<UiDrawItem>& out, size_t start) const;

  Engine* engine_;
  TextMeasurer measurer_;
  Press press_;
  bool overUi_ = false;
  float reservedBottom_ = 0;
  int clickSound_ = 0;  // an Audio SoundId
  mutable std::map<std::string, std::optional<Vec2>, std::less<>> textureSizes_;
  // Kept from frame to frame so that a frame allocates nothing.
  mutable std::vector<Canvas*> roots_;
  mutable std::vector<std::pair<const UiImage*, Color>> tints_;
  std::vector<Ref<ScrollRect>> scrolls_;
};

}  // namespace platform
