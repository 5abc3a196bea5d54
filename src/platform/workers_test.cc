/*
 * Checks with real threads that work runs, that Join tells when it has ended, and that a pool of
 * one processor refuses it.
 */
#include "platform/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orvanta {
namespace {

TEST(HostWorkers, RunTheWorkAndTellWhenItHasEnded) {
  const std::unique_ptr<Workers> workers = NewHostWorkers();
  EXPECT_GE(workers->Processors(), 1);
  std::atomic<bool> go{false};
  std::atomic<int> done{0};
  std::unique_ptr<WorkerThread> thread = workers->Start([&] {
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++done;
  });
  ASSERT_NE(thread, nullptr);
  // The work cannot end before `go` is set, so this wait must run out however threads are
  // scheduled.
  EXPECT_FALSE(thread->Join(std::chrono::milliseconds(5)));
  go = true;
  while (!thread->Join(std::chrono::milliseconds(100))) {
  }
  EXPECT_EQ(done, 1);
  // An ended thread still answers a later Join.
  EXPECT_TRUE(thread->Join(std::chrono::milliseconds(0)));
}

TEST(HostWorkers, GoingWaitsForTheWork) {
  const std::unique_ptr<Workers> workers = NewHostWorkers();
  std::atomic<int> done{0};
  {
    std::unique_ptr<WorkerThread> thread = workers->Start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ++done;
    });
    ASSERT_NE(thread, nullptr);
  }
  // The thread's destructor has waited by here; without that, `done` could still be 0.
  EXPECT_EQ(done, 1);
}

TEST(OneProcessor, SharesNothingOut) {
  EXPECT_EQ(OneProcessor().Processors(), 1);
  bool ran = false;
  EXPECT_EQ(OneProcessor().Start([&ran] { ran = true; }), nullptr);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace orvanta
