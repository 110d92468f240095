/*
 * Counts usable cores, preferring the affinity mask to the hardware total.
 */
#include "platform/system/worker.h"

#ifndef __EMSCRIPTEN__
#include <sched.h>
#endif

#include <algorithm>
#include <thread>

namespace platform {

int UsableCores() {
#ifdef __EMSCRIPTEN__
  return 1;
#else
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // hardware_concurrency() may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
#endif
}

}  // namespace platform
