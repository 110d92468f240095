/*
 * Runs jobs either directly on the caller's thread or on one lazily started thread. The threaded
 * worker passes each job through a single slot guarded by a mutex: Run fills it, wakes the loop
 * and sleeps until done_ is set. With one slot, only one thread may call Run at a time, and a job
 * must not be null, as the loop takes null for an empty slot.
 */
#include "platform/ads/ad_worker.h"

// The browser build without pthreads cannot start a thread (std::thread aborts there).
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define SOMERSAULT_AD_THREADS 0
#else
#define SOMERSAULT_AD_THREADS 1
#endif

#if SOMERSAULT_AD_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace platform {

namespace {

class InlineWorker final : public AdWorker {
 public:
  void Run(void (*job)(void*), void* context) override { job(context); }
  bool threaded() const override { return false; }
};

#if SOMERSAULT_AD_THREADS
class ThreadWorker final : public AdWorker {
 public:
  ~ThreadWorker() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex, so the loop cannot miss the wake-up between testing stop_ and going
      // to sleep.
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

  void Run(void (*job)(void*), void* context) override {
    // The thread starts with the first job: engines that never need the network start none.
    if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
    std::unique_lock lock(mutex_);
    job_ = job;
    context_ = context;
    done_ = false;
    wake_.notify_one();
    finished_.wait(lock, [this] { return done_; });
  }
  bool threaded() const override { return true; }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return job_ || stop_; });
      if (stop_) return;
      auto job = job_;
      void* context = context_;
      // Emptied here, or the next wait would find it still set and run the same job again.
      job_ = nullptr;
      // The mutex is free while the job runs; the caller is held back by done_, not by the lock.
      lock.unlock();
      job(context);
      lock.lock();
      done_ = true;
      finished_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  void (*job_)(void*) = nullptr;
  void* context_ = nullptr;
  bool done_ = false;
  bool stop_ = false;
  std::thread thread_;
};
#endif

}  // namespace

std::unique_ptr<AdWorker> MakeInlineAdWorker() { return std::make_unique<InlineWorker>(); }

std::unique_ptr<AdWorker> MakeThreadAdWorker() {
#if SOMERSAULT_AD_THREADS
  return std::make_unique<ThreadWorker>();
#else
  return std::make_unique<InlineWorker>();
#endif
}

}  // namespace platform
