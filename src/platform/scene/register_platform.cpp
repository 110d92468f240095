#include "platform/scene/registry.h"

#include "platform/animation/animation.h"
#include "platform/render/components.h"

namespace platform {

void RegisterPlatformComponents(ComponentRegistry& registry) {
  // One line per service.
  RegisterRenderComponents(registry);
  RegisterAnimationComponents(registry);
}

}  // namespace platform
