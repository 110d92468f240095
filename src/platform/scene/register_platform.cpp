#include "platform/scene/registry.h"

namespace platform {

void RegisterPlatformComponents(ComponentRegistry&) {
  // Each service adds its component types here.
}

}  // namespace platform
