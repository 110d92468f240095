// SocialLink: two buttons that open the studio's social pages in the browser.
// The addresses are configuration (these defaults, or authored values); the system
// service opens only http and https addresses and logs a line for anything else.
#pragma once

#include <string>

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace game {

class SocialLink : public platform::Component {
 public:
  std::string facebookUrl = "https://somersault.example/facebook";
  platform::Ref<platform::Button> facebookButton;
  std::string twitterUrl = "https://somersault.example/twitter";
  platform::Ref<platform::Button> twitterButton;

  void Fields(platform::FieldVisitor& v) override {
    v("facebookUrl", facebookUrl);
    v("facebookButton", facebookButton);
    v("twitterUrl", twitterUrl);
    v("twitterButton", twitterButton);
  }

  // Adds the two click listeners, once.
  void Start() override;

  void OpenFacebook();
  void OpenTwitter();
};

}  // namespace game
