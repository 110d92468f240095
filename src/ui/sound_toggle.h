// SoundToggle: the menu's sound button. A click mutes or unmutes every sound and stores the
// choice ("SoundMuted"), so the next launch starts the same way; its icon shows the state.
#pragma once

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace game {

class SoundToggle : public platform::Component {
 public:
  platform::Ref<platform::Button> button;  // empty: the Button on this object
  platform::Ref<platform::UiImage> icon;
  platform::AssetPath soundOnSprite;
  platform::AssetPath soundOffSprite;

  void Fields(platform::FieldVisitor& v) override {
    v("button", button);
    v("icon", icon);
    v("soundOnSprite", soundOnSprite);
    v("soundOffSprite", soundOffSprite);
  }

  void Start() override;
  void OnEnable() override { RefreshIcon(); }

  void Toggle();
  void RefreshIcon();
};

}  // namespace game
