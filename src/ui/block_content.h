// BlockContent: the chooser's action bar, on the same object as the SnapScrolling list.
//
// It follows the list's selected entry: "Select" when the entry is open, "Open" with the
// lock mark when it is locked, and in trick mode it plays the selected trick's preview.
// An entry is open while the store has its key ("ItemCharacter"+n, "ItemTrick"+n; only
// presence counts); entry 0 of both lists is opened before every first frame.
#pragma once

#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"
#include "ui/snap_scrolling.h"

namespace game {

class BlockContent : public platform::Component {
 public:
  platform::Ref<platform::Button> actionButton;  // its one code listener is the selected entry's; a refresh drops any other
  platform::Ref<platform::Text> actionLabel;
  platform::Ref<platform::GameObject> lockedMark;  // active while the selected entry is locked
  // One per trick, in trick order; each graph has bool "TrickPlay" and int "TrickNumber".
  std::vector<platform::Ref<platform::Animator>> trickPreviews;
  platform::Ref<SnapScrolling> chooserList;  // the list on this object, found before the first frame

  void Fields(platform::FieldVisitor& v) override {
    v("actionButton", actionButton);
    v("actionLabel", actionLabel);
    v("lockedMark", lockedMark);
    v("trickPreviews", trickPreviews);
  }

  void Start() override;

  // Label, lock mark, listener and preview for the selected entry.
  void RefreshAction();
  // Stores the choice: a character moves on to the tricks, a trick starts the round.
  void SelectEntry();
  // Asks for a rewarded video that would open the selected entry.
  void OpenSelectedEntry();
  // The entry selected now, in the mode current now, opens for good.
  void UnlockSelectedEntry();
  // That entry opens for good (a reward's), and the bar follows the entry selected now.
  void UnlockEntry(bool trick, int index);
  void PlaySelectedTrickPreview();

  // The store key that marks an entry open: "ItemTrick"+n or "ItemCharacter"+n.
  static std::string EntryKey(bool trick, int index);

 private:
  // The action button's listener, connected once: the row refreshes every step, at rest or
  // gliding past open and locked entries, and only what a click does changes.
  platform::Ref<platform::Button> wiredButton_;
  platform::SignalConnection wiredListener_;
  bool actionOpens_ = false;  // the last refresh saw a locked entry
};

}  // namespace game
