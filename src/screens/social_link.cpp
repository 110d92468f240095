/*
 * Connects two buttons to their link openers through one shared helper; a missing button is logged
 * by field name and does not stop the other from being wired.
 */
#include "screens/social_link.h"

#include "platform/engine/engine.h"
#include "platform/system/log.h"
#include "platform/system/system.h"

namespace game {

void SocialLink::Start() {
  auto wire = [this](const platform::Ref<platform::Button>& button, const char* field, void (SocialLink::*open)()) {
    if (platform::Button* b = button.get()) {
      // open is copied because the helper's parameters are gone when a click comes.
      b->AddListener(*this, [this, open] { (this->*open)(); });
    } else {
      engine().log().Error(gameObject().Path() + ": SocialLink has no " + field);
    }
  };
  wire(facebookButton, "facebookButton", &SocialLink::OpenFacebook);
  wire(twitterButton, "twitterButton", &SocialLink::OpenTwitter);
}

void SocialLink::OpenFacebook() { engine().system().OpenUrl(facebookUrl); }
void SocialLink::OpenTwitter() { engine().system().OpenUrl(twitterUrl); }

}  // namespace game
