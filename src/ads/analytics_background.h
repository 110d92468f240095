// AnalyticsBackground: starts the analytics provider before the first frame of every load
// of its scene, once the player has accepted the privacy policy (at "Accept" on the first
// start). The provider opens one session per run; later starts only count.
//
// The game's own events go through the same provider and are dropped until it is started:
// round ends, unlocks, adverts shown and rewards paid.
#pragma once

#include "platform/object/object.h"
#include "platform/time/sequence.h"
#include "screens/privacy_policy_on_start.h"

namespace game {

class AnalyticsBackground : public platform::Component, public ConsentListener {
 public:
  void Start() override;
  void OnConsentGiven() override;

  // "round_end": place, character, trick, ending ("landing" or "ragdoll"), won, flips; called
  // as the round's end is announced, written at the next frame, once the round is settled.
  static void RecordRoundEnd();
  // "unlock": list ("character" or "trick") and index.
  static void RecordUnlock(bool trick, int index);

 private:
  platform::Sequence RecordRoundEndNextFrame();
  static void WriteRoundEnd(platform::Engine& engine);
};

}  // namespace game
