#include "ads/ader.h"

#include <algorithm>

#include "ads/ads_manager.h"
#include "platform/engine/engine.h"
#include "platform/system/log.h"

namespace game {

Ader* Ader::instance() {
  platform::Engine* engine = platform::Engine::Current();
  for (auto& r : instances_)
    if (Ader* a = r.get(); a && &a->engine() == engine) return a;
  return nullptr;
}

void Ader::Start() {
  if (Ader* running = instance(); running && running != this) {
    Destroy(gameObject());
    return;
  }
  std::erase_if(instances_, [](const platform::Ref<Ader>& r) { return !r; });
  instances_.push_back(this);
  gameObject().MarkSurvivesReload();
  StartSequence(ShowAdsLoop());
}

platform::Sequence Ader::ShowAdsLoop() {
  bool saidOff = false;
  for (;;) {
    if (interval <= 0) {
      // Waiting 0 s would ask for an interstitial every frame.
      if (!saidOff)
        engine().log().Info("Ader: interval " + std::to_string(interval) + " s is off: no timed interstitials");
      saidOff = true;
      co_await platform::WaitRealSeconds(kOffCheck);
      continue;
    }
    saidOff = false;
    co_await platform::WaitRealSeconds(interval);
    AdsManager::ShowInterstitial();
  }
}

}  // namespace game
