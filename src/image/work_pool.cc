/*
 * Helper threads claim task numbers under one mutex, and the calling thread turns their scattered
 * completions into an ordered count for progress. Tasks and progress run with the mutex released,
 * so neither holds up the other; one worker or at most one task skips the threads and loops in
 * order.
 */
#include "image/work_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "host/host_workers.h"

namespace {

std::size_t runInOrder(std::size_t count, const std::function<bool(std::size_t, unsigned)>& task,
                       const std::function<void(std::size_t)>& progress) {
  for (std::size_t k = 0; k < count; ++k) {
    if (!task(k, 0)) {
      return k;
    }
    if (progress) {
      progress(k + 1);
    }
  }
  return count;
}

}  // namespace

std::size_t rescatRunTasks(unsigned workers, std::size_t count,
                           const std::function<bool(std::size_t, unsigned)>& task,
                           const std::function<void(std::size_t)>& progress) {
  if (workers <= 1 || count <= 1) {
    return runInOrder(count, task, progress);
  }
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;
  std::size_t failed = count;
  // Neighbouring elements can share a byte, so even writes for different tasks need the mutex.
  std::vector<bool> ended(count, false);
  unsigned finished = 0;  // helpers that have run out of tasks
  std::size_t result = count;

  // Helper h (from 1) is the tasks' worker h - 1.
  const auto work = [&](unsigned helper) {
    std::unique_lock<std::mutex> hold(mutex);
    while (next < count && next < failed) {
      const std::size_t k = next++;
      hold.unlock();
      const bool ok = task(k, helper - 1);
      hold.lock();
      ended[k] = true;
      // Tasks end in any order: if 5 fails and then 3, failed goes from count to 5 to 3, and 4,
      // already claimed, still runs to its end.
      if (!ok && k < failed) {
        failed = k;
      }
      changed.notify_all();
    }
    ++finished;
    changed.notify_all();
  };
  // The calling thread says the progress, in order, while the helpers work.
  const auto watch = [&](unsigned helpers) {
    if (helpers == 0) {
      // The system gives the run no thread.
      result = runInOrder(count, task, progress);
      return;
    }
    std::size_t done = 0;
    std::unique_lock<std::mutex> hold(mutex);
    for (;;) {
      std::size_t reached = done;
      while (reached < failed && reached < count && ended[reached]) {
        ++reached;
      }
      if (reached > done && progress) {
        done = reached;
        hold.unlock();
        progress(done);
        hold.lock();
        // Helpers may end tasks and notify while the mutex is free, so the loop scans again before
        // it waits; otherwise that wakeup would be lost.
        continue;
      }
      done = reached;
      if (finished == helpers) {
        break;
      }
      changed.wait(hold);
    }
    result = failed;
  };
  hostRunWorkers(static_cast<unsigned>(std::min<std::size_t>(workers, count)), work, watch);
  return result;
}
