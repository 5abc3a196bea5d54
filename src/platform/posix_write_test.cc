// Output that a signal cuts short while a slow reader keeps the pipe full:
// the failure line, a line for standard error and the final screen each
// arrive whole, in order, after what was in the pipe before them.
#include "platform/posix_write.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/screen.h"
#include "platform/standard_output.h"
#include "platform/terminal.h"

namespace orvanta {
namespace {

volatile std::sig_atomic_t g_noted = 0;
extern "C" void NoteSignal(int) { g_noted = 1; }

// Runs `write` with `target` (standard output or error) going to `fd`,
// and puts it back.
void WithStandard(int target, int fd, const std::function<void()>& write) {
  std::fflush(nullptr);
  const int saved = ::dup(target);
  ::dup2(fd, target);
  write();
  ::dup2(saved, target);
  ::close(saved);
}

Screen ScreenOfMoreThanAPipe() {
  Screen screen;
  for (int row = 1; row <= 25; ++row) {
    screen.GotoXY(1, row);
    // Three bytes a cell, but for the row's own letter.
    screen.Write(std::string(1, static_cast<char>('A' + row)) + std::string(78, '\xB1'));
  }
  return screen;
}

// A pipe of one page, full before the write begins; once the writer waits
// in its write, a reader takes it a little at a time, with a signal whose
// handler has no SA_RESTART to the writer after each piece, so that every
// wait ends with EINTR or a part written.
class SlowPipe {
 public:
  SlowPipe() {
    ok_ = ::pipe(ends_) == 0 && ::fcntl(ends_[1], F_SETPIPE_SZ, 4096) == 4096;
    fill_.assign(4096, 'x');
    ok_ = ok_ && ::write(ends_[1], fill_.data(), fill_.size()) == static_cast<ssize_t>(fill_.size());
    struct sigaction note {};
    note.sa_handler = NoteSignal;
    sigemptyset(&note.sa_mask);
    ::sigaction(SIGUSR1, &note, &before_);
  }
  ~SlowPipe() { ::sigaction(SIGUSR1, &before_, nullptr); }
  bool ok() const { return ok_; }
  int fd() const { return ends_[1]; }
  const std::string& fill() const { return fill_; }

  /// Runs `write` on this thread against the reader; what the reader got.
  std::string Read(const std::function<void()>& write) {
    g_noted = 0;
    std::string read;
    const pthread_t writer = ::pthread_self();
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the writer waits in its write
      ::pthread_kill(writer, SIGUSR1);
      while (g_noted == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      char buffer[300];
      ssize_t n;
      while ((n = ::read(ends_[0], buffer, sizeof buffer)) > 0) {
        read.append(buffer, static_cast<std::size_t>(n));
        ::pthread_kill(writer, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    write();
    ::close(ends_[1]);
    reader.join();
    ::close(ends_[0]);
    return read;
  }

 private:
  int ends_[2] = {-1, -1};
  bool ok_ = false;
  std::string fill_;
  struct sigaction before_ {};
};

TEST(WriteWhole, WhatASignalCutsShortGoesOnFromWhereItStopped) {
  const std::string failure = "Runtime error 203 at 0002:0010.\n";
  const std::string error = "orvanta: cannot create DISPLAY/BULLET1.BB$: " + std::string(180, 'e') + "\n";
  const Screen screen = ScreenOfMoreThanAPipe();
  const std::string rows = RenderPlain(screen, TerminalRenderer::kPlainLineEnd);
  const struct {
    const char* name;
    const std::string& expected;
    std::function<void(int fd)> write;
  } cases[] = {
      {"the failure line on standard output", failure,
       [&](int fd) { WithStandard(STDOUT_FILENO, fd, [&] { WriteStandardOutput(failure); }); }},
      {"a line on standard error", error,
       [&](int fd) { WithStandard(STDERR_FILENO, fd, [&] { WriteStandardError(error); }); }},
      {"the final screen", rows, [&](int fd) { TerminalRenderer(fd, 0).Present(screen, true); }},
      {"a write of its own", rows, [&](int fd) { EXPECT_TRUE(WriteWhole(fd, rows)); }},
  };
  for (const auto& c : cases) {
    SlowPipe pipe;
    ASSERT_TRUE(pipe.ok()) << c.name << ": no pipe of one page";
    const std::string read = pipe.Read([&] { c.write(pipe.fd()); });
    EXPECT_EQ(read, pipe.fill() + c.expected) << c.name;
  }
}

TEST(WriteWhole, ADescriptorThatCannotBeWrittenFailsAtOnce) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_FALSE(WriteWhole(ends[0], "x")) << "the read end";
  ::close(ends[0]);
  void (*const before)(int) = ::signal(SIGPIPE, SIG_IGN);  // as the program has it
  EXPECT_FALSE(WriteWhole(ends[1], "x")) << "no reader";
  ::signal(SIGPIPE, before);
  ::close(ends[1]);
  EXPECT_FALSE(WriteWhole(ends[1], "x")) << "closed";
}

// Once a break has come, a line for standard error that a full pipe nobody
// reads cannot take is left, rather than holding the run for ever. The
// break stays known to this test's process (it is the run's own flag).
TEST(WriteWhole, OnceABreakHasComeAnOutputThatTakesNothingIsLeft) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string fill(4096, 'x');
  while (::write(ends[1], fill.data(), fill.size()) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, 0);
  const std::unique_ptr<Platform> platform = NewHostPlatform();
  ::raise(SIGINT);
  ASSERT_TRUE(platform->TakeBreak());
  std::atomic<bool> done = false;
  std::thread writer([&] {
    WithStandard(STDERR_FILENO, ends[1], [] { WriteStandardError("orvanta: stopped by signal 2\n"); });
    done = true;
  });
  for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(done) << "still waiting 10 seconds after the break";
  ::close(ends[0]);  // a write still waiting fails now
  writer.join();
  ::close(ends[1]);
}

}  // namespace
}  // namespace orvanta
