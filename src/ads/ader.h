// Ader: the interstitial timer. One per run asks the ad policy for an interstitial every
// `interval` seconds of real time, in menus and choosers; one due while a round is in play
// waits for the round's end (it would cost the player the round). It survives reloads, and
// any later copy (a reloaded scene's) removes its own object before its first frame.
//
// The interval is read afresh for every wait. An interval of 0 or less is "off": no advert
// is asked for (one log line), and the timer looks again each second.
#pragma once

#include "platform/object/object.h"
#include "platform/scene/field_visitor.h"
#include "platform/time/sequence.h"

namespace game {

class Ader : public platform::Component {
 public:
  // How often an interval that is off is looked at again, seconds of real time.
  static constexpr double kOffCheck = 1;

  float interval = 120;  // seconds of real time between two interstitial requests

  void Fields(platform::FieldVisitor& v) override { v("interval", interval); }

  void Start() override;

  // The timer that runs in the current engine, absent until the first Ader starts.
  static Ader* instance();

 private:
  platform::Sequence ShowAdsLoop();
};

}  // namespace game
