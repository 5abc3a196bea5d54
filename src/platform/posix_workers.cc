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

// Where a worker starts and where it may run: the processors the caller
// may use, less the one it runs on when there are others, and all of
// them.
struct Placing {
  cpu_set_t start;
  cpu_set_t allowed;
  bool known = false;
};

Placing PlaceWorker() {
  Placing placing;
  CPU_ZERO(&placing.allowed);
  if (::sched_getaffinity(0, sizeof placing.allowed, &placing.allowed) != 0) return placing;
  placing.start = placing.allowed;
  const int here = ::sched_getcpu();
  if (here >= 0 && here < CPU_SETSIZE && CPU_COUNT(&placing.start) > 1) CPU_CLR(here, &placing.start);
  placing.known = true;
  return placing;
}

// Moves the calling worker off the caller's processor, then lets it go
// anywhere it may: the system keeps a running thread where it is while
// the caller runs on, but may still move it should that processor be
// wanted, by another program or by the system, while the caller's waits.
void TakePlace(const Placing& placing) {
  if (!placing.known) return;
  ::pthread_setaffinity_np(::pthread_self(), sizeof placing.start, &placing.start);
  ::pthread_setaffinity_np(::pthread_self(), sizeof placing.allowed, &placing.allowed);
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
    const Placing placing = PlaceWorker();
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
      std::thread thread([work = std::move(work), ending, placing] {
        TakePlace(placing);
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
