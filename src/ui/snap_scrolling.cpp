/*
 * Enabling the component rebuilds the row from cellTemplate; after that FixedUpdate reads the
 * content's x, selects a cell, scales the cells and eases the row into place. cells, cellPositions
 * and cellScales run in parallel, and index i also matches the picture list of the current mode.
 * showTricks must be set before the object is enabled, because the mode object, the back button,
 * the pictures and the opening entry all depend on it during the build.
 */
#include "ui/snap_scrolling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/game_controller.h"
#include "core/game_manager.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/widgets.h"
#include "ui/ui_manager.h"

namespace game {

using platform::Vec2;
using platform::Vec3;

// At t = 0.5 the result is halfway; at t = 0.2, e is 0.104, so about a tenth of the way.
float SnapScrolling::SmoothStep(float from, float to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  float e = 3 * t * t - 2 * t * t * t;
  return to * e + from * (1 - e);
}

void SnapScrolling::OnEnable() {
  ShowModeObject();
  BuildCells();
}

void SnapScrolling::OnDisable() { HideModeObjects(); }

void SnapScrolling::ShowModeObject() {
  platform::GameObject* shown = showTricks ? trickModeObject.get() : characterModeObject.get();
  if (shown) shown->SetActive(true);
}

// Hides both objects instead of the one showTricks names, since the flag may have changed after
// they were shown.
void SnapScrolling::HideModeObjects() {
  if (auto* o = characterModeObject.get()) o->SetActive(false);
  if (auto* o = trickModeObject.get()) o->SetActive(false);
}

void SnapScrolling::SetScrolling(bool dragging) {
  isScrolling = dragging;
  if (dragging)
    if (auto* view = scrollView.get()) view->SetInertia(true);
}

void SnapScrolling::BackToMenu() {
  GameController::Instance().SetState(GameState::Menu);
  GameController::Instance().AnnounceState();
}

void SnapScrolling::BuildCells() {
  content = gameObject().GetComponent<platform::RectTransform>();
  cells.clear();
  cellPositions.clear();
  cellScales.clear();

  if (auto* back = backButton.get()) {
    // Each enable comes through here, so without the removal the listeners would pile up and one
    // click would run the actions of both modes.
    back->RemoveAllListeners();
    if (showTricks)
      back->AddListener(*this, [] { UIManager::Instance().BackToCharacterChooser(); });
    else
      back->AddListener(*this, [this] { BackToMenu(); });
  }

  platform::Transform& own = transform();
  // Counting down keeps the indexes still to visit valid even if a destroyed child leaves the list
  // at once.
  for (int i = own.childCount() - 1; i >= 0; --i) {
    platform::Transform* child = own.GetChild(i);
    if (child && !child->gameObject().isDestroyed()) Destroy(child->gameObject());
  }

  if (!cellTemplate) return;
  const auto& pictures = Pictures();
  float templateWidth = 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    platform::GameObject* cell = engine().scenes().Instantiate(*cellTemplate.asset, &own);
    if (!cell) return;  // the loader has logged why
    cells.emplace_back(cell);
    auto* rect = cell->GetComponent<platform::RectTransform>();
    // Spacing uses the template's own width, not cellSize: a wider cellSize overlaps.
    if (i == 0 && rect) templateWidth = rect->rectWidth();
    // Must follow the width reading above; resizing first would turn templateWidth into the
    // cellSize width.
    if (rect) rect->SetSize(cellSize);
    if (i > 0 && rect) {
      auto* previous = cells[i - 1]->GetComponent<platform::RectTransform>();
      float previousX = previous ? previous->localPositionInParent().x : 0;
      // A template 200 wide with a spacing of 50 puts the cells 250 apart; y stays as authored.
      rect->SetLocalPositionInParent({previousX + templateWidth + cellSpacing, rect->localPositionInParent().y});
    }
    Vec2 local = rect ? rect->localPositionInParent() : Vec2{};
    // The content moves opposite to the cell it centres: a cell at x = 500 is centred with the
    // content at -500. Positions therefore fall as the index rises, which is why the first cell
    // marks the upper limit of x in FixedUpdate.
    cellPositions.push_back({-local.x, -local.y});
    Vec3 scale = cell->transform().localScale();
    cellScales.push_back({scale.x, scale.y});
    if (auto* picture = cell->GetComponent<platform::RawImage>()) picture->SetTexture(pictures[i]);
  }
  OpenOnChosenEntry();
}

void SnapScrolling::OpenOnChosenEntry() {
  platform::RectTransform* rect = content.get();
  if (!rect || cellPositions.empty()) return;
  // Each list opens on its own entry, the character or the trick chosen last, not on
  // wherever the other list was left (often a locked entry).
  GameManager& manager = GameManager::Instance();
  const int chosen = showTricks ? manager.TrickIndex() : manager.SkinIndex();
  // A stored index beyond this list opens its last cell. The empty list has returned already, so
  // the upper bound is at least 0.
  const int index = std::clamp(chosen, 0, static_cast<int>(cellPositions.size()) - 1);
  rect->SetAnchoredPosition({cellPositions[static_cast<size_t>(index)].x, rect->anchoredPosition().y});
  // Speed left over from an earlier scroll would otherwise carry the row off the entry just
  // centred.
  if (auto* view = scrollView.get()) view->StopMovement();
  SetSelectedIndex(index);
}

void SnapScrolling::FixedUpdate() {
  platform::RectTransform* rect = content.get();
  platform::ScrollRect* view = scrollView.get();
  // With no cells there is nothing to select or glide to.
  const size_t count = std::min(Pictures().size(), cells.size());
  if (!rect || count == 0) return;

  const float x = rect->anchoredPosition().x;
  const float dt = engine().time().fixedDeltaTime();

  // Past either end the row must not coast on.
  if ((x >= cellPositions[0].x || x <= cellPositions[count - 1].x) && !isScrolling && view) view->SetInertia(false);

  float nearest = std::numeric_limits<float>::max();
  for (size_t i = 0; i < count; ++i) {
    const float d = std::abs(x - cellPositions[i].x);
    if (d < nearest) {
      // Runs for each cell that beats those before it, so with the row at cell 2 listeners hear 0,
      // 1 and then 2 within one step. Only the last value stands after the loop.
      SetSelectedIndex(static_cast<int>(i));
      nearest = d;
    }
    // d == 0 divides to infinity, which the clamp turns into the top scale.
    const float s = std::clamp(scaleFactor * (1 / (d / cellSpacing)), 1.0f, 1.5f);
    // With the default factor 2 and spacing 50, a cell 80 away gets 2 * 50 / 80 = 1.25 and aims
    // for 1.35. Targets run from 1.1, at 100 or farther, to 1.6 close to the centre.
    const float target = s + 0.1f;
    platform::GameObject* cell = cells[i].get();
    if (!cell) continue;
    Vec3 current = cell->transform().localScale();
    const float sx = SmoothStep(current.x, target, dt * 10);
    const float sy = SmoothStep(current.y, target, dt * 10);
    cellScales[i] = {sx, sy};
    cell->transform().SetLocalScale({sx, sy, 0});
  }

  const float speed = view ? std::abs(view->velocity().x) : 0;
  // Inertia goes off so that the scroll view's own coasting does not work against the glide below.
  if (speed < kSnapSpeed && !isScrolling && view) view->SetInertia(false);
  if (speed > kSnapSpeed || isScrolling) return;

  const int selected = std::clamp(selectedIndex, 0, static_cast<int>(count) - 1);
  // Starts afresh from the current x each step: with a step of 0.02 s, t is 0.2 and the row covers
  // about a tenth of what is left, quick at first and then slower. A step of 0.1 s or more lands
  // at once.
  contentTarget = {SmoothStep(x, cellPositions[selected].x, dt * 10), rect->anchoredPosition().y};
  rect->SetAnchoredPosition(contentTarget);
}

}  // namespace game
