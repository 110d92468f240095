/*
 * Fills the registry with the engine's own component types by passing it to each service in turn;
 * a later service reusing a name would replace the earlier factory.
 */
#include "platform/scene/registry.h"

#include "platform/ads/ad_view.h"
#include "platform/animation/animation.h"
#include "platform/physics/physics.h"
#include "platform/render/components.h"
#include "platform/ui/widgets.h"

namespace platform {

void RegisterPlatformComponents(ComponentRegistry& registry) {
  // One line per service.
  RegisterRenderComponents(registry);
  RegisterAnimationComponents(registry);
  RegisterPhysicsComponents(registry);
  RegisterUiComponents(registry);
  RegisterAdsComponents(registry);
}

}  // namespace platform
