// Where the simulated ad network does its work: on a thread of its own (as a real network's
// code runs beside the game), or inline on the caller's thread where there are no threads
// (the browser build). Either way a job has finished when Run returns, so the frame loop
// gets the same events in the same frames.
#pragma once

#include <memory>

namespace platform {

class AdWorker {
 public:
  virtual ~AdWorker() = default;
  // Runs job(context) on the worker and returns once it has finished.
  virtual void Run(void (*job)(void*), void* context) = 0;
  // True when jobs run on another thread than the caller's.
  virtual bool threaded() const = 0;
};

// Jobs run on the calling thread.
std::unique_ptr<AdWorker> MakeInlineAdWorker();
// Jobs run on one thread of the worker's own; inline where the build has no threads.
std::unique_ptr<AdWorker> MakeThreadAdWorker();

}  // namespace platform
