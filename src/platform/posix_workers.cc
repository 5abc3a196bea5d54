#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/workers.h"

namespace orvanta {
namespace {

// Whether the work has ended, told to whoever joins it.
struct Ending {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
};

class PosixWorkerThread final : public WorkerThread {
 public:
  PosixWorkerThread(std::thread thread, std::shared_ptr<Ending> ending)
      : thread_(std::move(thread)), ending_(std::move(ending)) {}
  ~PosixWorkerThread() override {
    if (thread_.joinable()) thread_.join();
  }

  bool Join(std::chrono::milliseconds within) override {
    if (!thread_.joinable()) return true;
    {
      std::unique_lock<std::mutex> hold(ending_->lock);
      if (!ending_->ended.wait_for(hold, within, [this] { return ending_->done; })) return false;
    }
    thread_.join();
    return true;
  }

 private:
  std::thread thread_;
  std::shared_ptr<Ending> ending_;
};

// The processors the process may use, less the one the caller runs on
// when there are others: the caller goes on with work of its own, and
// the system may still move either thread within what each is allowed.
bool OtherProcessors(cpu_set_t* set) {
  CPU_ZERO(set);
  if (::sched_getaffinity(0, sizeof *set, set) != 0) return false;
  const int here = ::sched_getcpu();
  if (here >= 0 && here < CPU_SETSIZE && CPU_COUNT(set) > 1) CPU_CLR(here, set);
  return true;
}

class PosixWorkers final : public Workers {
 public:
  int Processors() override {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return CPU_COUNT(&set) > 1 ? CPU_COUNT(&set) : 1;
  }

  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override {
    cpu_set_t set;
    const bool placed = OtherProcessors(&set);
    auto ending = std::make_shared<Ending>();
    // The thread starts with every signal blocked, so that the break and
    // the stop signals come to the run's own thread, which watches for
    // them.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &before);
    std::unique_ptr<WorkerThread> started;
    try {
      std::thread thread([work = std::move(work), ending, set, placed] {
        if (placed) ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
        work();
        std::lock_guard<std::mutex> hold(ending->lock);
        ending->done = true;
        ending->ended.notify_all();
      });
      started = std::make_unique<PosixWorkerThread>(std::move(thread), std::move(ending));
    } catch (const std::system_error&) {
      // No thread to be had: the caller does the work itself.
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
  }
};

}  // namespace

std::unique_ptr<Workers> NewHostWorkers() { return std::make_unique<PosixWorkers>(); }

}  // namespace orvanta
