// The host's kept threads: every helper a call gets runs its job once,
// under its own number, while the caller runs beside them; the threads are
// kept for the calls after; a job that asks for helpers gets none, and
// calls from several threads at once each get their own.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "host/host_workers.h"

namespace {

TEST(HostWorkers, EachHelperRunsOnceUnderItsOwnNumber) {
  for (const unsigned helpers : {0U, 1U, 3U, 7U}) {
    std::mutex mutex;
    std::multiset<unsigned> ran;
    std::set<std::thread::id> threads;
    unsigned told = 99;
    const unsigned got = hostRunWorkers(
        helpers,
        [&](unsigned h) {
          const std::lock_guard<std::mutex> hold(mutex);
          ran.insert(h);
          threads.insert(std::this_thread::get_id());
        },
        [&](unsigned k) { told = k; });
    EXPECT_EQ(told, got);
    EXPECT_LE(got, helpers);
    std::multiset<unsigned> expected;
    for (unsigned h = 1; h <= got; ++h) {
      expected.insert(h);
    }
    EXPECT_EQ(ran, expected) << helpers << " helpers";
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0U);
    EXPECT_EQ(threads.size(), got);
  }
}

TEST(HostWorkers, TheThreadsAreKeptForTheNextCall) {
  const auto idsOf = [](unsigned helpers) {
    std::mutex mutex;
    std::set<std::thread::id> ids;
    hostRunWorkers(
        helpers,
        [&](unsigned) {
          const std::lock_guard<std::mutex> hold(mutex);
          ids.insert(std::this_thread::get_id());
        },
        [](unsigned) {});
    return ids;
  };
  const std::set<std::thread::id> first = idsOf(4);
  ASSERT_EQ(first.size(), 4U);
  const std::set<std::thread::id> second = idsOf(4);
  EXPECT_EQ(second, first);
}

TEST(HostWorkers, AJobThatAsksForHelpersGetsNone) {
  std::atomic<unsigned> inner{99};
  hostRunWorkers(
      1,
      [&](unsigned) {
        inner = hostRunWorkers(
            2, [](unsigned) {}, [](unsigned) {});
      },
      [](unsigned) {});
  EXPECT_EQ(inner.load(), 0U);
}

TEST(HostWorkers, CallsFromSeveralThreadsAtOnceEachEnd) {
  std::atomic<unsigned> jobs{0};
  std::atomic<unsigned> helpers{0};
  std::vector<std::thread> callers;
  for (int c = 0; c < 6; ++c) {
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round) {
        helpers += hostRunWorkers(
            8, [&](unsigned) { ++jobs; }, [](unsigned) {});
      }
    });
  }
  for (std::thread& caller : callers) {
    caller.join();
  }
  EXPECT_EQ(jobs.load(), helpers.load());
}

}  // namespace
