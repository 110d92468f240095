/*
 * Hooks the click of its own object's Button to the engine's scene reload at Start; with no Button
 * it logs an error and adds no listener.
 */
#include "screens/utilitie_restart.h"

#include "platform/engine/engine.h"
#include "platform/system/log.h"

namespace game {

void UtilitieRestart::Start() {
  reloadButton = gameObject().GetComponent<platform::Button>();
  if (platform::Button* button = reloadButton.get()) {
    button->AddListener(*this, [this] { ReloadScene(); });
  } else {
    engine().log().Error(gameObject().Path() + ": UtilitieRestart has no Button on its object");
  }
}

void UtilitieRestart::ReloadScene() { engine().ReloadActiveScene(); }

}  // namespace game
