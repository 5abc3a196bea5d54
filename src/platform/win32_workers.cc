#include <windows.h>
#include <process.h>

#include <bit>
#include <cstdint>
#include <utility>

#include "platform/workers.h"

namespace orvanta {
namespace {

class Win32WorkerThread final : public WorkerThread {
 public:
  explicit Win32WorkerThread(HANDLE thread) : thread_(thread) {}
  ~Win32WorkerThread() override {
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
  }

  bool Join(std::chrono::milliseconds within) override {
    return ::WaitForSingleObject(thread_, static_cast<DWORD>(within.count())) == WAIT_OBJECT_0;
  }

 private:
  HANDLE thread_;
};

unsigned __stdcall RunWork(void* work) {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return 0;
}

// The processors the process may use (those of its group, at most 64).
std::uint64_t ProcessMask() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
  return process;
}

class Win32Workers final : public Workers {
 public:
  int Processors() override {
    const int count = std::popcount(ProcessMask());
    return count > 1 ? count : 1;
  }

  // _beginthreadex rather than CreateThread, so that the C runtime knows
  // the thread. Each worker is given another processor of the mask than
  // the caller's as its ideal one: the scheduler prefers it, and may still
  // run the thread anywhere the mask allows.
  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override {
    auto* owned = new std::function<void()>(std::move(work));
    const std::uintptr_t thread = ::_beginthreadex(nullptr, 0, RunWork, owned, CREATE_SUSPENDED, nullptr);
    if (thread == 0) {
      delete owned;
      return nullptr;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(thread);
    if (const int ideal = NextOtherProcessor(); ideal >= 0) ::SetThreadIdealProcessor(handle, static_cast<DWORD>(ideal));
    ::ResumeThread(handle);
    return std::make_unique<Win32WorkerThread>(handle);
  }

 private:
  // The next processor of the mask after the last one given, passing over
  // the caller's; -1 when the mask holds no other.
  int NextOtherProcessor() {
    const std::uint64_t mask = ProcessMask();
    const int here = static_cast<int>(::GetCurrentProcessorNumber());
    for (int step = 1; step <= 64; ++step) {
      const int candidate = (last_ + step) % 64;
      if (candidate != here && (mask >> candidate & 1) != 0) return last_ = candidate;
    }
    return -1;
  }

  int last_ = 0;
};

}  // namespace

std::unique_ptr<Workers> NewHostWorkers() { return std::make_unique<Win32Workers>(); }

}  // namespace orvanta
