#include "host/host_workers.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// One kept thread and the job it has been given.
struct worker {
  std::mutex mutex;
  std::condition_variable changed;
  const std::function<void(unsigned)>* job = nullptr;  // set while it has one
  unsigned index = 0;
  bool taken = false;  // by a call that has not yet seen it end; the pool's mutex guards it
};

// The kept threads.  Made once and never destroyed: a kept thread waits on
// its worker for as long as the process runs, through its end.
struct pool {
  std::mutex mutex;
  std::vector<worker*> workers;
};

pool& keptPool() {
  static pool* const kept = new pool;
  return *kept;
}

// Set on the kept threads: a job that asks for helpers runs alone.
thread_local bool onKeptThread = false;

void serve(worker* self) {
  onKeptThread = true;
  std::unique_lock<std::mutex> hold(self->mutex);
  for (;;) {
    self->changed.wait(hold, [self] { return self->job != nullptr; });
    const std::function<void(unsigned)>* job = self->job;
    const unsigned index = self->index;
    hold.unlock();
    (*job)(index);
    hold.lock();
    self->job = nullptr;
    self->changed.notify_all();
  }
}

// Up to helpers workers for one call, each marked taken: the free ones
// first, then new threads while the pool has room and the system gives
// them.
std::vector<worker*> take(unsigned helpers) {
  std::vector<worker*> taken;
  pool& kept = keptPool();
  const std::lock_guard<std::mutex> hold(kept.mutex);
  try {
    taken.reserve(helpers);
    for (worker* w : kept.workers) {
      if (taken.size() == helpers) {
        break;
      }
      if (!w->taken) {
        w->taken = true;
        taken.push_back(w);
      }
    }
    while (taken.size() < helpers && kept.workers.size() < HOST_WORKERS_MOST) {
      kept.workers.reserve(kept.workers.size() + 1);
      auto* w = new worker;
      try {
        std::thread(serve, w).detach();
      } catch (const std::system_error&) {
        delete w;
        break;
      }
      w->taken = true;
      kept.workers.push_back(w);
      taken.push_back(w);
    }
  } catch (const std::bad_alloc&) {
    // What was had by then does the work.
  }
  return taken;
}

}  // namespace

unsigned hostRunWorkers(unsigned helpers, const std::function<void(unsigned)>& job,
                        const std::function<void(unsigned)>& caller) {
  const std::vector<worker*> taken =
      onKeptThread || helpers == 0 ? std::vector<worker*>{} : take(helpers);
  const auto count = static_cast<unsigned>(taken.size());
  for (unsigned i = 0; i < count; ++i) {
    worker* w = taken[i];
    const std::lock_guard<std::mutex> hold(w->mutex);
    w->job = &job;
    w->index = i + 1;
    w->changed.notify_all();
  }
  // The helpers are waited for however the caller's part ends: they run a
  // job that lives in the caller's frame.
  struct awaited {
    const std::vector<worker*>& taken;
    explicit awaited(const std::vector<worker*>& helpers) : taken(helpers) {}
    ~awaited() {
      for (worker* w : taken) {
        std::unique_lock<std::mutex> hold(w->mutex);
        w->changed.wait(hold, [w] { return w->job == nullptr; });
      }
      if (!taken.empty()) {
        const std::lock_guard<std::mutex> hold(keptPool().mutex);
        for (worker* w : taken) {
          w->taken = false;
        }
      }
    }
    awaited(const awaited&) = delete;
    awaited& operator=(const awaited&) = delete;
  } helpersEnd{taken};
  caller(count);
  return count;
}
