// PrivacyPolicyOnStart: the consent prompt that covers the game at every start until the
// player accepts the privacy policy.
//
// Three buttons: read the policy (opens the page, the prompt stays), accept (stores
// "PrivacyPolicyOnStart" = 1, removes the prompt and lets the adverts and analytics start),
// decline (quits, storing nothing). Any non-zero stored value counts as accepted: the prompt
// then removes itself the moment it wakes. It covers the screen's buttons (its backdrop takes
// the pointer); adverts and analytics wait for its answer.
#pragma once

#include <string>

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/ui/widgets.h"

namespace game {

// What waits for the player's consent (the adverts, the analytics): told once it is given.
class ConsentListener {
 public:
  virtual void OnConsentGiven() = 0;

 protected:
  ~ConsentListener() = default;
};

class PrivacyPolicyOnStart : public platform::Component {
 public:
  std::string policyUrl;
  platform::Ref<platform::Button> openPolicyButton;
  platform::Ref<platform::Button> acceptButton;
  platform::Ref<platform::Button> declineButton;

  void Fields(platform::FieldVisitor& v) override {
    v("policyUrl", policyUrl);
    v("openPolicyButton", openPolicyButton);
    v("acceptButton", acceptButton);
    v("declineButton", declineButton);
  }

  // On creation: hides itself when consent is stored, then wires the three buttons.
  void Awake() override;

  void OpenPolicy();
  // Stores the consent (unless saving is off), hides the prompt and starts what waited for it.
  void Accept();
  void Decline();

  // The player accepted on this device: the stored key is not 0.
  static bool ConsentStored();
};

}  // namespace game
