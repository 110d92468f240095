/*
 * Keeps the player's answer as one integer in the save store: waking reads it to decide whether to
 * hide, and accepting writes it, hides the prompt and then tells the waiting components.
 */
#include "screens/privacy_policy_on_start.h"

#include <vector>

#include "core/save_manager.h"
#include "platform/engine/engine.h"
#include "platform/object/world.h"
#include "platform/system/system.h"

namespace game {

namespace {
constexpr const char* kKey = "PrivacyPolicyOnStart";
}

bool PrivacyPolicyOnStart::ConsentStored() { return SaveManager::Get(kKey, 0) != 0; }

void PrivacyPolicyOnStart::Awake() {
  // No return follows, so the buttons are wired even when the prompt has just hidden itself.
  if (ConsentStored()) gameObject().SetActive(false);
  if (auto* b = openPolicyButton.get()) b->AddListener(*this, [this] { OpenPolicy(); });
  if (auto* b = acceptButton.get()) b->AddListener(*this, [this] { Accept(); });
  if (auto* b = declineButton.get()) b->AddListener(*this, [this] { Decline(); });
}

void PrivacyPolicyOnStart::OpenPolicy() { engine().system().OpenUrl(policyUrl); }

void PrivacyPolicyOnStart::Accept() {
  SaveManager::Set(kKey, 1);
  gameObject().SetActive(false);
  // With saving off the consent holds for this run only: the prompt comes back next time.
  std::vector<platform::Component*> all;
  engine().world().FindAll(all, true);
  // ConsentListener is not a Component, so the cast goes across: a component is told only if its
  // class derives from both.
  for (platform::Component* c : all)
    if (auto* listener = dynamic_cast<ConsentListener*>(c)) listener->OnConsentGiven();
}

void PrivacyPolicyOnStart::Decline() { engine().system().Quit(); }

}  // namespace game
