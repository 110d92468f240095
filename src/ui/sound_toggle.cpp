/*
 * Toggle flips the engine's mute, has GameSounds store the new value and redraws the icon, which
 * reads the state back from the audio engine, so this component keeps no copy of its own.
 */
#include "ui/sound_toggle.h"

#include "effects/game_sounds.h"
#include "platform/engine/engine.h"

namespace game {

void SoundToggle::Start() {
  if (!button) button = gameObject().GetComponent<platform::Button>();
  if (auto* b = button.get()) b->AddListener(*this, [this] { Toggle(); });
  RefreshIcon();
}

void SoundToggle::Toggle() {
  platform::Audio& audio = engine().audio();
  const bool muted = !audio.muted();
  audio.SetMuted(muted);
  GameSounds::StoreMuted(muted);
  RefreshIcon();
}

void SoundToggle::RefreshIcon() {
  if (auto* image = icon.get()) image->SetSprite(engine().audio().muted() ? soundOffSprite : soundOnSprite);
}

}  // namespace game
