// UtilitieRestart: makes the button on its own object reload the active scene. It leaves
// the restart flag alone, so the reloaded scene starts in whatever mode that flag selects.
#pragma once

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace game {

class UtilitieRestart : public platform::Component {
 public:
  platform::Ref<platform::Button> reloadButton;  // the Button on this object, found before the first frame

  void Start() override;
  void ReloadScene();
};

}  // namespace game
