/*
 * Hands out slot numbers 0, 1, 2 and so on from one process-wide atomic counter.
 */
#include "platform/engine/instances.h"

#include <atomic>

namespace platform {

size_t InstanceSlots::NextSlot() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

}  // namespace platform
