// SnapScrolling: the chooser's horizontal picture list, on the content object of a
// scroll view. One list serves both choices: a cell per character picture, or a cell
// per trick picture when showTricks is set.
//
// Every fixed step it selects the cell nearest the row's position (the lower index on
// a tie), grows the cells the nearer they are, and, once the row is no faster than
// kSnapSpeed and no drag is on, glides the selected cell to the centre. It is rebuilt
// each time it is enabled; the UI manager sets showTricks and then shows the chooser.
// A build opens the list on its own chosen entry (the stored character or trick), centred
// and selected at once.
#pragma once

#include <vector>

#include "platform/math/math.h"
#include "platform/object/object.h"
#include "platform/object/signal.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace game {

class SnapScrolling : public platform::Component {
 public:
  // Below this speed (canvas units per second) the row stops coasting and the glide takes over.
  static constexpr float kSnapSpeed = 400;

  std::vector<platform::AssetPath> trickImages;      // one picture per trick
  std::vector<platform::AssetPath> characterImages;  // one picture per character
  bool showTricks = false;                           // mode used by the next build
  platform::TemplateRef cellTemplate;                // carries a RectTransform and a RawImage
  platform::Ref<platform::ScrollRect> scrollView;
  platform::Vec2 cellSize{};     // canvas units given to every cell
  float cellSpacing = 50;        // canvas units between cells; also the unit of the scaling rule
  float scaleFactor = 2;         // numerator of the scaling rule
  std::vector<platform::Ref<platform::GameObject>> cells;
  std::vector<platform::Vec2> cellPositions;  // content position that centres each cell
  std::vector<platform::Vec2> cellScales;     // scale last given to each cell
  platform::Ref<platform::RectTransform> content;
  platform::Vec2 contentTarget{};
  platform::Ref<platform::GameObject> characterModeObject;  // optional: shown in character mode
  platform::Ref<platform::GameObject> trickModeObject;      // optional: shown in trick mode
  platform::Ref<platform::Button> backButton;
  // Raised by every write of SelectedIndex, at least once per fixed step; listeners read
  // SelectedIndex when called.
  platform::Signal<> selectionChanged;
  bool isScrolling = false;  // true while the player drags the row

  void Fields(platform::FieldVisitor& v) override {
    v("trickImages", trickImages);
    v("characterImages", characterImages);
    v("showTricks", showTricks);
    v("cellTemplate", cellTemplate);
    v("scrollView", scrollView);
    v("cellSize", cellSize);
    v("cellSpacing", cellSpacing);
    v("scaleFactor", scaleFactor);
    v("characterModeObject", characterModeObject);
    v("trickModeObject", trickModeObject);
    v("backButton", backButton);
  }

  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

  int SelectedIndex() const { return selectedIndex; }

  // Bound to the scroll view's drag events: true when a drag starts, false when it ends.
  // A drag start also switches inertia back on, which only the snap step switches off.
  void SetScrolling(bool dragging);
  // The back button in character mode.
  void BackToMenu();

  // Smooth-step(from, to, t): t clamped to [0, 1], eased by 3t^2 - 2t^3.
  static float SmoothStep(float from, float to, float t);

 private:
  void ShowModeObject();
  void HideModeObjects();
  void BuildCells();
  void OpenOnChosenEntry();
  const std::vector<platform::AssetPath>& Pictures() const { return showTricks ? trickImages : characterImages; }
  void SetSelectedIndex(int index) {
    selectedIndex = index;
    selectionChanged.Emit();
  }

  int selectedIndex = 0;
};

}  // namespace game
