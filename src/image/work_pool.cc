#include "image/work_pool.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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
  std::vector<bool> ended(count, false);
  unsigned running = 0;

  const auto work = [&](unsigned worker) {
    std::unique_lock<std::mutex> hold(mutex);
    while (next < count && next < failed) {
      const std::size_t k = next++;
      hold.unlock();
      const bool ok = task(k, worker);
      hold.lock();
      ended[k] = true;
      if (!ok && k < failed) {
        failed = k;
      }
      changed.notify_all();
    }
    --running;
    changed.notify_all();
  };

  std::vector<std::thread> threads;
  const unsigned wanted = static_cast<unsigned>(std::min<std::size_t>(workers, count));
  threads.reserve(wanted);
  {
    const std::lock_guard<std::mutex> hold(mutex);
    running = wanted;
  }
  for (unsigned w = 0; w < wanted; ++w) {
    try {
      threads.emplace_back(work, w);
    } catch (const std::system_error&) {
      // No more threads to be had: those that started do the work.
      const std::lock_guard<std::mutex> hold(mutex);
      running -= wanted - w;
      break;
    }
  }
  if (threads.empty()) {
    return runInOrder(count, task, progress);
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
      continue;
    }
    done = reached;
    if (running == 0) {
      break;
    }
    changed.wait(hold);
  }
  hold.unlock();
  for (std::thread& thread : threads) {
    thread.join();
  }
  return failed;
}
