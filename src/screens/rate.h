// Rate: a one-time prompt asking for a rating, on the prompt's root object.
//
// Layout it expects: child 1 holds the star buttons (each with an Image), child 2 is the
// submit button (authored non-interactable). Tapping star i lights stars 0..i and makes the
// rating i + 1; submitting with more than 3 stars opens the store page, any rating closes
// the prompt. The first showing is marked at once ("IsView" under the store's key prefix,
// written straight to the store so it holds even with saving disabled); every later time
// the prompt becomes active it hides itself before it is drawn.
#pragma once

#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace game {

class Rate : public platform::Component {
 public:
  // A rating above this opens the store page.
  static constexpr int kStoreRating = 3;

  platform::Ref<platform::Transform> starsParent;              // child 1
  platform::Ref<platform::Button> submitButton;                // on child 2
  std::vector<platform::Ref<platform::Button>> starButtons;    // child 1's children, lowest star first
  platform::Ref<platform::Animator> promptAnimator;            // on the prompt's own object, if any
  std::string storeUrl;                                        // the game's store page
  int rating = 0;                                              // stars chosen, 0 until one is tapped

  void Fields(platform::FieldVisitor& v) override { v("storeUrl", storeUrl); }

  // Runs when the prompt's object first becomes active (normally with the panel that holds
  // it), so a prompt already seen is gone before any frame shows it.
  void Awake() override;

  void SelectStars(int index);
  // Every star image black.
  void ClearStars();
  void Submit();
  // Closes the prompt without rating ("not now").
  void Close();

  // The store key, prefix included.
  static std::string SeenKey();
};

}  // namespace game
