#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "platform/platform.h"
#include "platform/posix_files.h"
#include "platform/posix_signals.h"
#include "platform/random_source.h"
#include "platform/standard_output.h"
#include "platform/terminal.h"

namespace orvanta {
namespace {

volatile std::sig_atomic_t g_break = 0;
volatile std::sig_atomic_t g_stop = 0;  // the first stop signal that came
volatile std::sig_atomic_t g_ending = 0;  // a break or a stop has come, taken or not

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGQUIT};

extern "C" void OnKeyboardBreak(int) {
  g_break = 1;
  g_ending = 1;
}

extern "C" void OnStop(int signal) {
  if (g_stop == 0) g_stop = signal;
  g_break = 1;
  g_ending = 1;
}

// Without SA_RESTART: a call that may wait for ever (the open of a named
// pipe that nobody writes) comes back with EINTR, and the caller, seeing
// the signal pending, gives up instead of waiting on.
void Catch(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal, &action, nullptr);
}

// A signal that was ignored when the run began stays ignored: SIGHUP under
// nohup, and SIGINT and SIGQUIT of a run that a script started in the
// background, where an interrupt is meant for the script alone.
void CatchUnlessIgnored(int signal, void (*handler)(int)) {
  struct sigaction old {};
  if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  Catch(signal, handler);
}

class HostPlatform final : public Platform {
 public:
  HostPlatform()
      : files_(NewPosixFileSystem([this](std::string_view line) { errors_.Write(line); })),
        renderer_(STDOUT_FILENO, TerminalRenderer::LiveRows(STDOUT_FILENO)) {
    CatchUnlessIgnored(SIGINT, OnKeyboardBreak);
    for (const int signal : kStopSignals) CatchUnlessIgnored(signal, OnStop);
    // Past a file size limit a write should fail and be reported, not kill
    // the run halfway through the bulletin.
    ::signal(SIGXFSZ, SIG_IGN);
    // A reader of the final screen that has gone away loses the screen; the
    // run keeps its exit status instead of dying on the write.
    ::signal(SIGPIPE, SIG_IGN);
  }

  FileSystem& Files() override { return *files_; }
  Workers& Threads() override { return *workers_; }

  ClockReading Now() override {
    timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local {};
    ::localtime_r(&ts.tv_sec, &local);
    ClockReading r;
    r.Year = static_cast<std::uint16_t>(local.tm_year + 1900);
    r.Month = static_cast<std::uint16_t>(local.tm_mon + 1);
    r.Day = static_cast<std::uint16_t>(local.tm_mday);
    r.Hour = static_cast<std::uint16_t>(local.tm_hour);
    r.Minute = static_cast<std::uint16_t>(local.tm_min);
    r.Second = static_cast<std::uint16_t>(std::min(local.tm_sec, 59));
    r.Hundredths = static_cast<std::uint16_t>(ts.tv_nsec / 10'000'000);
    return r;
  }

  void SeedRandom(std::uint32_t seed) override { random_.Seed(seed); }

  int RandomBelow(int bound) override { return random_.Below(bound); }

  std::uint64_t MemoryAvailable() override {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    std::uint64_t bytes = pages > 0 && page_size > 0
                              ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size)
                              : 0;
    rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      bytes = std::min<std::uint64_t>(bytes, limit.rlim_cur);
    }
    return bytes;
  }

  bool TakeBreak() override {
    if (g_break == 0) return false;
    g_break = 0;
    return true;
  }

  int StopRequest() override { return g_stop; }

  // Ends by the stop signal itself, so that the shell and a supervisor see
  // it as the cause (status 128 + its number).
  int Finish(int status) override {
    const int stop = g_stop;
    if (stop == 0) return status;
    ::signal(stop, SIG_DFL);
    sigset_t only {};
    sigemptyset(&only);
    sigaddset(&only, stop);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(stop);
    return 128 + stop;
  }

  // The lines for standard error follow the final screen, even one that
  // could not be drawn.
  void Present(const Screen& screen, bool final) override {
    if (!final) return renderer_.Present(screen, false);
    errors_.ReleaseAfter([&] { renderer_.Present(screen, true); });
  }
  void PresentNow(const Screen& screen) override { renderer_.PresentNow(screen); }
  void WriteError(std::string_view text) override { errors_.Write(text); }

 private:
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Workers> workers_ = NewHostWorkers();
  TerminalRenderer renderer_;
  RandomSource random_;
  HeldStandardError errors_;
};

}  // namespace

bool SignalPending() { return g_break != 0 || g_stop != 0; }

bool EndAsked() { return g_ending != 0; }

std::unique_ptr<Platform> NewHostPlatform() { return std::make_unique<HostPlatform>(); }

}  // namespace orvanta
