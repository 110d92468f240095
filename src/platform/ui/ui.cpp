#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/scene/scene.h"
#include "platform/ui/layout.h"

namespace platform {

using ui_layout::Frame;

namespace {

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Active, enabled canvases with no canvas above them, bottom first, into `roots`.
void RootCanvases(const World& world, std::vector<Canvas*>& roots) {
  roots.clear();
  for (Canvas* c : world.Enabled<Canvas>()) {
    if (ui_layout::RootCanvasObject(c->gameObject()) != &c->gameObject()) continue;
    // One canvas per object: a second Canvas component on it changes nothing.
    if (c->gameObject().GetComponent<Canvas>() != c) continue;
    roots.push_back(c);
  }
  // Insertion sort: stable, in place (no buffer), and there are one or two canvases.
  for (size_t i = 1; i < roots.size(); ++i)
    for (size_t k = i; k > 0 && roots[k]->sortOrder() < roots[k - 1]->sortOrder(); --k) std::swap(roots[k], roots[k - 1]);
}

struct Node {
  GameObject* object;
  Frame frame;
  float alpha;          // every CanvasGroup's alpha down to here
  bool blocksRaycasts;  // no CanvasGroup on the way lets the pointer through
};

template <class Fn>
void WalkObject(GameObject& object, const Frame& frame, float alpha, bool blocks, Fn& fn) {
  for (auto& c : object.components()) {
    auto* group = dynamic_cast<CanvasGroup*>(c.get());
    if (!group || group->isDestroyed() || !group->enabled()) continue;
    alpha *= group->alpha();
    blocks = blocks && group->blocksRaycasts();
  }
  fn(Node{&object, frame, alpha, blocks});
  for (Transform* child : object.transform().children()) {
    GameObject& c = child->gameObject();
    if (!c.activeSelf() || c.isDestroyed()) continue;
    WalkObject(c, ui_layout::ChildFrame(frame, c), alpha, blocks, fn);
  }
}

// Visits every active UI object in draw order: canvases by sortOrder, then depth first.
template <class Fn>
void WalkUi(Engine& engine, std::vector<Canvas*>& roots, Fn&& fn) {
  Vec2 screen = engine.input().screenSize();
  RootCanvases(engine.world(), roots);
  for (Canvas* canvas : roots)
    WalkObject(canvas->gameObject(), ui_layout::CanvasFrame(*canvas, screen), 1.0f, true, fn);
}

// The enabled component of type T nearest at or above `object`.
template <class T>
T* NearestEnabled(GameObject* object) {
  for (Transform* t = object ? &object->transform() : nullptr; t; t = t->parent())
    for (T* c : t->gameObject().GetComponents<T>())
      if (c->enabled()) return c;
  return nullptr;
}

float MinAbs(Vec2 v) { return std::min(std::fabs(v.x), std::fabs(v.y)); }

// Width and height from a PNG's header chunk.
std::optional<Vec2> ReadPngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24];
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(kSignature, kSignature + 8, h) || h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R')
    return std::nullopt;
  auto be32 = [&](int at) {
    return static_cast<float>((uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) |
                              uint32_t{h[at + 3]});
  };
  Vec2 size{be32(16), be32(20)};
  if (size.x <= 0 || size.y <= 0) return std::nullopt;
  return size;
}

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(&engine) {}

std::optional<Vec2> UiSystem::MeasureText(std::string_view utf8, float size, bool bold, float maxWidth) const {
  if (!measurer_) return std::nullopt;
  return measurer_(utf8, size, bold, maxWidth);
}

std::optional<Vec2> UiSystem::MeasureText(const Text& label) const {
  const auto* rect = label.gameObject().GetComponent<RectTransform>();
  return MeasureText(label.text(), label.fontSize(), label.bold(), rect ? rect->rectWidth() : 0);
}
UiSystem::~UiSystem() = default;

// ------------------------------------------------------------------ hit testing

GameObject* UiSystem::Raycast(Vec2 screen) const {
  GameObject* hit = nullptr;
  // Its own list: a click handler may raycast while a draw list is being made.
  std::vector<Canvas*> roots;
  WalkUi(*engine_, roots, [&](const Node& n) {
    if (!n.blocksRaycasts) return;
    for (auto& c : n.object->components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || g->isDestroyed() || !g->enabled() || !g->raycastTarget()) continue;
      // Later targets draw on top, so the last one that contains the point wins.
      if (n.frame.ScreenRect().Contains(screen)) hit = n.object;
      break;
    }
  });
  return hit;
}

// ------------------------------------------------------------------ pointer routing

void UiSystem::SetPressed(Button* button, bool pressed) {
  if (button) button->pressed_ = pressed;
}

void UiSystem::BeginPress(Vec2 point) {
  GameObject* hit = Raycast(point);
  press_ = {};
  press_.active = true;
  press_.start = point;
  overUi_ = hit != nullptr;
  if (!hit) return;
  Button* button = NearestEnabled<Button>(hit);
  if (button && button->IsInteractable()) {
    press_.button = button;
    SetPressed(button, true);
  }
  if (ScrollRect* scroll = NearestEnabled<ScrollRect>(hit)) {
    press_.scroll = scroll;
    // A finger on a gliding list stops it.
    scroll->PointerPressed();
  }
}

void UiSystem::TrackPress(Vec2 point) {
  if (!press_.active) return;
  if (!press_.dragging && press_.scroll && (point - press_.start).Length() > kDragThreshold) {
    press_.dragging = true;
    SetPressed(press_.button.get(), false);
    press_.button = nullptr;
    press_.scroll->BeginDrag(press_.start);
  }
  if (press_.dragging) {
    if (ScrollRect* scroll = press_.scroll.get()) scroll->Drag(point);
    return;
  }
  if (Button* button = press_.button.get())
    SetPressed(button, button->IsInteractable() && NearestEnabled<Button>(Raycast(point)) == button);
}

void UiSystem::ReleasePress(Vec2 point) {
  Press press = press_;
  press_ = {};
  if (press.dragging) {
    if (ScrollRect* scroll = press.scroll.get()) scroll->EndDrag();
    return;
  }
  Button* button = press.button.get();
  if (!button) return;
  SetPressed(button, false);
  // Released over the same button: a click. The state is already clear, so the
  // listeners may press, destroy or reload anything.
  if (button->IsInteractable() && NearestEnabled<Button>(Raycast(point)) == button) {
    if (clickSound_) engine_->audio().Play(clickSound_);
    button->Click();
  }
}

void UiSystem::CancelPress() {
  Press press = press_;
  press_ = {};
  SetPressed(press.button.get(), false);
  if (press.dragging)
    if (ScrollRect* scroll = press.scroll.get()) scroll->EndDrag();
}

void UiSystem::ProcessInput(const Input& input) {
  // Last frame's release is over.
  if (!press_.active) overUi_ = false;
  // A scroll view switched off mid-drag still hears that its drag ended.
  if (press_.dragging) {
    ScrollRect* scroll = press_.scroll.get();
    if (!scroll || !scroll->isActiveAndEnabled()) CancelPress();
  }
  // The raw pointer: while the game's input is blocked, the UI (an advert's buttons) still hears it.
  Vec2 point = input.PointerPosition();
  if (input.RawPointerDown()) {
    // A release and a new press within one frame: the old press ends without a click.
    if (press_.active) CancelPress();
    BeginPress(point);
  } else if (press_.active && !input.RawPointerHeld() && !input.RawPointerUp()) {
    CancelPress();
    return;
  }
  if (!press_.active) return;
  TrackPress(point);
  if (input.RawPointerUp()) ReleasePress(point);
}

// ------------------------------------------------------------------ motion

void UiSystem::Update(float dt) {
  // A copy: moving a list may switch objects on or off, or end the scene.
  scrolls_.clear();
  for (ScrollRect* s : engine_->world().Enabled<ScrollRect>()) scrolls_.emplace_back(s);
  for (auto& ref : scrolls_)
    if (ScrollRect* s = ref.get(); s && s->isActiveAndEnabled()) s->Advance(dt);
  scrolls_.clear();
}

// ------------------------------------------------------------------ locating

std::optional<Vec2> UiSystem::LocateWidget(std::string_view path) const {
  GameObject* object = engine_->world().FindByPath(path);
  if (!object || !object->activeInHierarchy()) return std::nullopt;
  const GameObject* rootObject = ui_layout::RootCanvasObject(*object);
  if (!rootObject) return std::nullopt;
  const Canvas* canvas = rootObject->GetComponent<Canvas>();
  if (!canvas->isActiveAndEnabled()) return std::nullopt;
  Vec2 centre = ui_layout::FrameOf(*object).ScreenRect().center();
  Vec2 screen = engine_->input().screenSize();
  if (centre.x < 0 || centre.y < 0 || centre.x > screen.x || centre.y > screen.y) return std::nullopt;
  return centre;
}

// ------------------------------------------------------------------ drawing

std::optional<Vec2> UiSystem::TextureSize(const std::string& path) const {
  auto it = textureSizes_.find(path);
  if (it == textureSizes_.end())
    it = textureSizes_.emplace(path, ReadPngSize(engine_->scenes().assetsDir() / path)).first;
  return it->second;
}

void UiSystem::CollectDrawList(std::vector<UiDrawItem>& out) const { Fill(out, out.size()); }

void UiSystem::RefillDrawList(std::vector<UiDrawItem>& items) const { Fill(items, 0); }

void UiSystem::Fill(std::vector<UiDrawItem>& out, size_t start) const {
  // Each button's tint goes to its target graphic, wherever that sits.
  tints_.clear();
  for (Button* b : engine_->world().Enabled<Button>())
    if (UiImage* target = b->targetGraphic()) tints_.emplace_back(target, b->currentTint());
  auto tintOf = [&](const UiImage* image) -> const Color* {
    // The last button wins, as a map filled in the same order would have it.
    for (size_t i = tints_.size(); i-- > 0;)
      if (tints_[i].first == image) return &tints_[i].second;
    return nullptr;
  };

  // Items already in `out` past `start` are written over: their strings keep their room.
  size_t used = start;
  WalkUi(*engine_, roots_, [&](const Node& n) {
    UiRect rect = n.frame.ScreenRect();
    for (auto& c : n.object->components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || g->isDestroyed() || !g->enabled()) continue;
      Color color = g->color();
      color.a *= n.alpha;
      auto* image = dynamic_cast<UiImage*>(g);
      auto* raw = image ? nullptr : dynamic_cast<RawImage*>(g);
      auto* text = image || raw ? nullptr : dynamic_cast<Text*>(g);
      if (!image && !raw && !text) continue;
      if (text && text->text().empty()) continue;
      if (image)
        if (const Color* tint = tintOf(image)) color = Multiply(color, *tint);
      // Fully transparent shapes draw nothing (they may still take the pointer).
      if (color.a <= 0) continue;
      if (used == out.size()) out.emplace_back();
      UiDrawItem& item = out[used++];
      item.kind = UiDrawItem::Rect;
      item.min = rect.min;
      item.max = rect.max;
      item.color = color;
      item.cornerRadius = 0;
      item.texture.clear();
      item.uvMin = {0, 0};
      item.uvMax = {1, 1};
      item.text.clear();
      item.fontSize = 0;
      item.hAlign = item.vAlign = 0;
      item.bold = false;
      if (image) {
        item.cornerRadius = image->cornerRadius() * MinAbs(n.frame.scale);
        if (!image->sprite().empty()) {
          item.kind = UiDrawItem::Image;
          item.texture = image->sprite().path;
          if (image->preserveAspect()) {
            if (auto size = TextureSize(item.texture)) {
              // Fit inside the rect, centred.
              Vec2 box = rect.size(), centre = rect.center();
              float aspect = size->x / size->y;
              Vec2 fit = box.x > box.y * aspect ? Vec2{box.y * aspect, box.y} : Vec2{box.x, box.x / aspect};
              item.min = centre - fit * 0.5f;
              item.max = centre + fit * 0.5f;
            }
          }
        }
      } else if (raw) {
        if (!raw->texture().empty()) {
          item.kind = UiDrawItem::Image;
          item.texture = raw->texture().path;
          UvRect uv = raw->uvRect();
          // Authored from the bottom-left; the renderer counts rows from the top.
          item.uvMin = {uv.x, 1 - (uv.y + uv.height)};
          item.uvMax = {uv.x + uv.width, 1 - uv.y};
        }
      } else {
        item.kind = UiDrawItem::Text;
        item.text = text->text();
        item.fontSize = text->fontSize() * std::fabs(n.frame.scale.y);
        int anchor = static_cast<int>(text->alignment());
        item.hAlign = anchor % 3;
        item.vAlign = anchor / 3;
        item.bold = text->bold();
      }
    }
  });
  out.resize(used);
}

}  // namespace platform
