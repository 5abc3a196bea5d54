#include <pthread.h>
#include <sched.h>

#include <gtest/gtest.h>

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

// The processors a worker started now may run on.
cpu_set_t WorkerMask(Workers& workers) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  std::unique_ptr<WorkerThread> thread =
      workers.Start([&mask] { ::pthread_getaffinity_np(::pthread_self(), sizeof mask, &mask); });
  EXPECT_NE(thread, nullptr);
  return mask;  // written before the thread went
}

// A worker may run on every allowed processor but the caller's, and on
// that one too when there is no other.
TEST(PosixWorkers, KeepAWorkerOffTheCallersProcessor) {
  HeldAffinity held;
  const std::unique_ptr<Workers> workers = NewHostWorkers();
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  CPU_SET(::sched_getcpu(), &allowed);
  ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
  cpu_set_t mask = WorkerMask(*workers);
  EXPECT_TRUE(CPU_EQUAL(&mask, &allowed));

  // Two allowed: the worker has the one the caller is not on.
  CPU_ZERO(&allowed);
  for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu) {
    if (CPU_ISSET(cpu, &held.before())) CPU_SET(cpu, &allowed), ++n;
  }
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor allowed";
  ASSERT_EQ(::sched_setaffinity(0, sizeof allowed, &allowed), 0);
  mask = WorkerMask(*workers);
  cpu_set_t within;
  CPU_AND(&within, &mask, &allowed);
  EXPECT_EQ(CPU_COUNT(&mask), 1);
  EXPECT_TRUE(CPU_EQUAL(&within, &mask));
}

}  // namespace
}  // namespace orvanta
