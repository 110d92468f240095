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

// Active, enabled canvases with no canvas above them, bottom first.
std::vector<Canvas*> RootCanvases(const World& world) {
  std::vector<Canvas*> all, roots;
  world.FindAll(all);
  for (Canvas* c : all) {
    if (!c->isActiveAndEnabled()) continue;
    if (ui_layout::RootCanvasObject(c->gameObject()) != &c->gameObject()) continue;
    // One canvas per object: a second Canvas component on it changes nothing.
    if (c->gameObject().GetComponent<Canvas>() != c) continue;
    roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder() < b->sortOrder(); });
  return roots;
}

struct Node {
  GameObject* object;
  Frame frame;
  float alpha;          // every CanvasGroup's alpha down to here
  bool blocksRaycasts;  // no CanvasGroup on the way lets the pointer through
};

template <class Fn>
void WalkObject(GameObject& object, const Frame& frame, float alpha, bool blocks, Fn& fn) {
  for (auto* group : object.GetComponents<CanvasGroup>()) {
    if (!group->enabled()) continue;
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
void WalkUi(Engine& engine, Fn&& fn) {
  Vec2 screen = engine.input().screenSize();
  for (Canvas* canvas : RootCanvases(engine.world()))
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
UiSystem::~UiSystem() = default;

// ------------------------------------------------------------------ hit testing

GameObject* UiSystem::Raycast(Vec2 screen) const {
  GameObject* hit = nullptr;
  WalkUi(*engine_, [&](const Node& n) {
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
  if (button->IsInteractable() && NearestEnabled<Button>(Raycast(point)) == button) button->Click();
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
  std::vector<ScrollRect*> scrolls;
  engine_->world().FindAll(scrolls);
  std::vector<Ref<ScrollRect>> refs(scrolls.begin(), scrolls.end());
  for (auto& ref : refs)
    if (ScrollRect* s = ref.get(); s && s->isActiveAndEnabled()) s->Advance(dt);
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

void UiSystem::CollectDrawList(std::vector<UiDrawItem>& out) const {
  // Each button's tint goes to its target graphic, wherever that sits.
  std::vector<Button*> buttons;
  engine_->world().FindAll(buttons);
  std::map<const UiImage*, Color> tints;
  for (Button* b : buttons)
    if (b->isActiveAndEnabled())
      if (UiImage* target = b->targetGraphic()) tints[target] = b->currentTint();

  WalkUi(*engine_, [&](const Node& n) {
    UiRect rect = n.frame.ScreenRect();
    for (auto& c : n.object->components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (!g || g->isDestroyed() || !g->enabled()) continue;
      UiDrawItem item;
      item.min = rect.min;
      item.max = rect.max;
      item.color = g->color();
      item.color.a *= n.alpha;
      if (auto* image = dynamic_cast<UiImage*>(g)) {
        if (auto t = tints.find(image); t != tints.end()) item.color = Multiply(item.color, t->second);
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
      } else if (auto* raw = dynamic_cast<RawImage*>(g)) {
        if (!raw->texture().empty()) {
          item.kind = UiDrawItem::Image;
          item.texture = raw->texture().path;
          UvRect uv = raw->uvRect();
          // Authored from the bottom-left; the renderer counts rows from the top.
          item.uvMin = {uv.x, 1 - (uv.y + uv.height)};
          item.uvMax = {uv.x + uv.width, 1 - uv.y};
        }
      } else if (auto* text = dynamic_cast<Text*>(g)) {
        if (text->text().empty()) continue;
        item.kind = UiDrawItem::Text;
        item.text = text->text();
        item.fontSize = text->fontSize() * std::fabs(n.frame.scale.y);
        int anchor = static_cast<int>(text->alignment());
        item.hAlign = anchor % 3;
        item.vAlign = anchor / 3;
        item.bold = text->bold();
      } else {
        continue;
      }
      // Fully transparent shapes draw nothing (they may still take the pointer).
      if (item.color.a <= 0) continue;
      out.push_back(std::move(item));
    }
  });
}

}  // namespace platform
