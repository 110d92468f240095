// Work off the main thread, where the host has threads. A browser page without
// cross-origin isolation has none (starting one aborts), so there every piece of work runs
// on the main thread instead: a deferred task runs when its result is first asked for.
// Code that needs a thread for something else (a service's own loop) checks kThreads
// and takes its single-threaded path, driven from the frame loop, when it is false.
#pragma once

#include <future>
#include <type_traits>
#include <utility>

namespace platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kThreads = false;
#else
inline constexpr bool kThreads = true;
#endif

// The cores this process may run on (its CPU affinity), at least 1; 1 without threads.
int UsableCores();

// Starts `work` on another thread when there are threads; otherwise it runs, on the
// calling thread, at the first get() or wait() of the returned future.
template <class F>
std::future<std::invoke_result_t<std::decay_t<F>>> StartWork(F&& work) {
  return std::async(kThreads ? std::launch::async : std::launch::deferred, std::forward<F>(work));
}

}  // namespace platform
