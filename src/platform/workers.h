#ifndef ORVANTA_PLATFORM_WORKERS_H_
#define ORVANTA_PLATFORM_WORKERS_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvanta {

/// A thread running one piece of work beside the run's own. Going, it
/// waits for the work to end.
class WorkerThread {
 public:
  virtual ~WorkerThread() = default;
  /// Waits up to `within` for the work to end; true once it has.
  virtual bool Join(std::chrono::milliseconds within) = 0;
};

/// The threads that work can be shared out to, as many as the processors
/// that the run may use.
class Workers {
 public:
  virtual ~Workers() = default;
  /// How many processors the run may use at once: those of the process's
  /// affinity mask (which a container may hold below the machine's), at
  /// least 1.
  virtual int Processors() = 0;
  /// The least work, in bytes of a file read and looked through, that is
  /// worth a thread of its own: below it, starting one costs more than it
  /// gains.
  virtual std::int64_t LeastBytesForAThread() { return std::int64_t{1} << 20; }
  /// Starts `work`, which must not throw, on a thread of its own that the
  /// system keeps off the processor of the caller where it can, without
  /// tying it to another; nullptr when no thread can be made, and `work`
  /// is then not run.
  virtual std::unique_ptr<WorkerThread> Start(std::function<void()> work) = 0;
};

/// A machine of one processor: no work is shared out.
Workers& OneProcessor();

/// The threads of the machine this runs on.
std::unique_ptr<Workers> NewHostWorkers();

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_WORKERS_H_
