// A run that waits for another run's lock, broken off by the keyboard:
// the moment it tries the lock is seen through inotify.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/dos_error.h"
#include "platform/files.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

// While another run holds the lock, a run waits after its console lines,
// before it creates anything, and a keyboard break ends the wait.
TEST(ConcurrentRuns, ABreakWhileWaitingForTheOtherRunEndsTheRun) {
  TempDir dir;
  LayOutSample(dir);
  dir.Write("DISPLAY/BULLET1.BBS", "the previous bulletin\r\n");
  auto files = NewPosixFileSystem();
  std::unique_ptr<FileLock> other_run;
  ASSERT_EQ(files->TryLock(dir.path() + "/DISPLAY/BULLET1.LK$", &other_run), dos::kOk);

  // The run's first try at the lock opens the lock file.
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, (dir.path() + "/DISPLAY").c_str(), IN_OPEN), 0);
  RunningProgram run(dir.path(), RunningProgram::Output::kPipe);
  bool tried = false;
  while (!tried) {
    pollfd ready{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 30'000), 1) << "the run never tried the lock";
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      tried = tried || (event->len != 0 && std::string(event->name) == "BULLET1.LK$");
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // a few more tries
  EXPECT_FALSE(dir.Exists("DISPLAY/BULLET1.BB$")) << "the run did not wait";
  run.Signal(SIGINT);
  const ProgramResult result = run.Wait();

  EXPECT_EQ(result.status, 255) << result.output;
  EXPECT_NE(result.output.find("\xE2\x88\x9A  Creating new display files..\n^C"), std::string::npos) << result.output;
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), "the previous bulletin\r\n");
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

}  // namespace
}  // namespace orvanta::testing
