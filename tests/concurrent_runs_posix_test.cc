// Runs that wait for another run's lock, while signals come: the moment a
// run tries the lock is seen through inotify.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_error.h"
#include "platform/files.h"
#include "platform/posix_files.h"
#include "testing/file_test_support.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

// Waits until a run started after the call opens `dir`'s lock file, as its
// first try at the lock does; false after 30 seconds without.
class LockWatch {
 public:
  explicit LockWatch(const TempDir& dir) : watch_(::inotify_init1(IN_CLOEXEC)) {
    ::inotify_add_watch(watch_, (dir.path() + "/DISPLAY").c_str(), IN_OPEN);
  }
  ~LockWatch() { ::close(watch_); }
  bool Tried() const {
    for (;;) {
      pollfd ready{watch_, POLLIN, 0};
      if (::poll(&ready, 1, 30'000) != 1) return false;
      alignas(inotify_event) char events[4096];
      const ssize_t n = ::read(watch_, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len != 0 && std::string(event->name) == "BULLET1.LK$") return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int watch_;
};

// Another run's hold on `dir`'s lock.
std::unique_ptr<FileLock> HoldLock(const TempDir& dir) {
  std::unique_ptr<FileLock> lock;
  if (NewPosixFileSystem()->TryLock(dir.path() + "/DISPLAY/BULLET1.LK$", &lock) != dos::kOk) lock.reset();
  return lock;
}

// A run started in `dir`, laid out with the sample BBS and a previous
// bulletin, while another run holds the lock: it waits for the lock until
// LetGo().
class WaitingRun {
 public:
  WaitingRun(const TempDir& dir, RunningProgram::Output output, const ProgramStart& start = {}) {
    LayOutSample(dir);
    dir.Write("DISPLAY/BULLET1.BBS", "the previous bulletin\r\n");
    other_run_ = HoldLock(dir);
    if (!other_run_) {
      why_not_ = "the other run's lock could not be held";
      return;
    }
    LockWatch watch(dir);
    run_.emplace(dir.path(), output, start);
    if (!watch.Tried()) why_not_ = "the run never tried the lock";
  }

  /// Empty when the run has tried the lock, else why not.
  const std::string& WhyNot() const { return why_not_; }
  RunningProgram& Run() { return *run_; }
  /// The other run lets go of the lock.
  void LetGo() { other_run_.reset(); }

 private:
  std::unique_ptr<FileLock> other_run_;
  std::optional<RunningProgram> run_;
  std::string why_not_;
};

// While another run holds the lock, a run waits after its console lines,
// before it creates anything, and a keyboard break ends the wait.
TEST(ConcurrentRuns, ABreakWhileWaitingForTheOtherRunEndsTheRun) {
  TempDir dir;
  WaitingRun waiting(dir, RunningProgram::Output::kPipe);
  ASSERT_EQ(waiting.WhyNot(), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a few more tries
  EXPECT_FALSE(dir.Exists("DISPLAY/BULLET1.BB$")) << "the run did not wait";
  waiting.Run().Signal(SIGINT);
  const ProgramResult result = waiting.Run().Wait();

  EXPECT_EQ(result.status, 255) << result.output;
  EXPECT_NE(result.output.find("\xE2\x88\x9A  Creating new display files..\n^C"), std::string::npos) << result.output;
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), "the previous bulletin\r\n");
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

// A long wait at a limit of 16 open files, as a board's event may give
// it: the tries at the lock (about 20 a second) use up no descriptor, and
// once the other run lets go the run completes its pair.
TEST(ConcurrentRuns, ALongWaitUsesUpNoDescriptor) {
  if (ORVANTA_PROGRAM_IS_LAUNCHER) GTEST_SKIP() << "the emulator needs descriptors of its own";
  TempDir dir;
  LayOutSample(dir);
  std::unique_ptr<FileLock> other_run = HoldLock(dir);
  ASSERT_TRUE(other_run);
  LockWatch watch(dir);
  ProgramResult result;
  std::thread run([&] { result = RunProgram(dir.path(), "ulimit -n 16;"); });
  const bool tried = watch.Tried();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // some 30 tries
  other_run.reset();
  run.join();
  ASSERT_TRUE(tried) << "the run never tried the lock";
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << result.output;
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// SIGTERM (a cron timeout, a shutdown), SIGHUP (a closed session) and
// SIGQUIT while the run waits end it as a keyboard break does, without its
// echo: the previous pair stays, nothing is left, the final screen is shown
// (with the terminal's colours given back), and the program then ends by
// the signal itself.
TEST(ConcurrentRuns, AStopSignalWhileWaitingEndsTheRunAsABreakDoesThenEndsTheProgram) {
  using Output = RunningProgram::Output;
  for (const int signal : StopSignals()) {
    for (const Output output : {Output::kPipe, Output::kTerminal}) {
      const std::string name = SignalName(signal) + (output == Output::kPipe ? ", pipe" : ", terminal");
      TempDir dir;
      WaitingRun waiting(dir, output);
      ASSERT_EQ(waiting.WhyNot(), "") << name;
      waiting.Run().Signal(signal);
      const ProgramResult result = waiting.Run().Wait();

      EXPECT_EQ(result.signal, signal) << name << "\n" << result.output;
      EXPECT_EQ(result.output.find("^C"), std::string::npos) << name;
      if (output == Output::kTerminal) {
        // The terminal's own colours back, and the cursor below row 12, the
        // lowest written, on the terminal's row 13 (a line feed is CR LF there).
        EXPECT_TRUE(EndsWith(result.output, "\x1b[0m\x1b[12;1H\r\r\n")) << name << ": not left below the screen";
      } else {
        EXPECT_TRUE(EndsWith(result.output, "\xE2\x88\x9A  Creating new display files..\n")) << name << "\n"
                                                                                             << result.output;
      }
      EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), "the previous bulletin\r\n") << name;
      EXPECT_TRUE(DisplayLeftovers(dir).empty()) << name << ": " << DisplayLeftovers(dir).front();
    }
  }
}

// A signal that was ignored when the run began stays ignored: SIGINT and
// SIGQUIT for a run that a script starts in the background, SIGHUP under
// nohup, SIGTERM as any parent may leave it. Sent while the run waits for
// the lock, it changes nothing: the run completes with the new pair.
TEST(ConcurrentRuns, ASignalIgnoredAtTheStartStaysIgnored) {
  std::vector<int> signals = StopSignals();
  signals.insert(signals.begin(), SIGINT);
  for (const int signal : signals) {
    const std::string name = SignalName(signal);
    TempDir dir;
    WaitingRun waiting(dir, RunningProgram::Output::kPipe, ProgramStart{{}, {signal}});
    ASSERT_EQ(waiting.WhyNot(), "") << name;
    waiting.Run().Signal(signal);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a few more tries
    waiting.LetGo();
    const ProgramResult result = waiting.Run().Wait();

    EXPECT_EQ(result.status, 0) << name << "\n" << result.output;
    EXPECT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << name;
    EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS").rfind(" \xFA\xFA\xFA\xF6", 0), 0u) << name << ": not the new pair";
    EXPECT_NE(dir.Read("DISPLAY/BULLET1.CLR").find("USER STATISTICS for Velmor BBS"), std::string::npos) << name;
    EXPECT_TRUE(DisplayLeftovers(dir).empty()) << name << ": " << DisplayLeftovers(dir).front();
  }
}

}  // namespace
}  // namespace orvanta::testing
