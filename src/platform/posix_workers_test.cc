#include <pthread.h>
#include <sched.h>

#include <gtest/gtest.h>

#include <atomic>

#include "platform/workers.h"

namespace orvanta {
namespace {

// The processors this thread may use, restored when the test ends.
class HeldAffinity {
 public:
  HeldAffinity() { ::sched_getaffinity(0, sizeof before_, &before_); }
  ~HeldAffinity() { ::sched_setaffinity(0, sizeof before_, &before_); }
  const cpu_set_t& before() const { return before_; }

 private:
  cpu_set_t before_;
};

TEST(PosixWorkers, CountTheProcessorsTheMaskAllows) {
  HeldAffinity held;
  const std::unique_ptr<Workers> workers = NewHostWorkers();
  EXPECT_EQ(workers->Processors(), CPU_COUNT(&held.before()));
  // As a container or taskset allows fewer than the machine has.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(::sched_getcpu(), &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(workers->Processors(), 1);
}

// Where a worker starts: the processor it first runs its work on, and
// the processors it may run on then; the caller spins meanwhile, as the
// run's thread goes on with work of its own.
struct WorkerPlace {
  int cpu = -1;
  cpu_set_t mask;
};

WorkerPlace StartWorker(Workers& workers) {
  WorkerPlace place;
  CPU_ZERO(&place.mask);
  std::atomic<bool> placed{false};
  std::unique_ptr<WorkerThread> thread = workers.Start([&] {
    place.cpu = ::sched_getcpu();
    ::pthread_getaffinity_np(::pthread_self(), sizeof place.mask, &place.mask);
    placed = true;
  });
  EXPECT_NE(thread, nullptr);
  while (thread && !placed) {
  }
  return place;  // written before the thread went
}

// A worker starts on another processor than the caller's where the mask
// allows one, and may then run on any of them: it is not tied to one.
TEST(PosixWorkers, StartAWorkerOffTheCallersProcessor) {
  HeldAffinity held;
  const std::unique_ptr<Workers> workers = NewHostWorkers();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  CPU_SET(::sched_getcpu(), &allowed);
  ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
  WorkerPlace place = StartWorker(*workers);
  EXPECT_TRUE(CPU_EQUAL(&place.mask, &allowed));

  CPU_ZERO(&allowed);
  for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu) {
    if (CPU_ISSET(cpu, &held.before())) CPU_SET(cpu, &allowed), ++n;
  }
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor allowed";
  ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
  // The caller may be moved while it starts the worker: a start counts
  // where it stayed put throughout.
  for (int tries = 0; tries < 20; ++tries) {
    const int here = ::sched_getcpu();
    place = StartWorker(*workers);
    if (::sched_getcpu() != here) continue;
    EXPECT_NE(place.cpu, here);
    EXPECT_TRUE(CPU_EQUAL(&place.mask, &allowed));
    return;
  }
  GTEST_SKIP() << "the caller never stayed on one processor";
}

}  // namespace
}  // namespace orvanta
