// The size and TERM queries of a POSIX terminal, on pseudo-terminals, and
// the writing of a screen that goes out in more than one piece.
#include <fcntl.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace orvanta {
namespace {

// Sets TERM for one test and puts it back.
class ScopedTerm {
 public:
  explicit ScopedTerm(const char* value) {
    if (const char* old = std::getenv("TERM")) old_ = old;
    value ? ::setenv("TERM", value, 1) : ::unsetenv("TERM");
  }
  ~ScopedTerm() { old_ ? ::setenv("TERM", old_->c_str(), 1) : ::unsetenv("TERM"); }

 private:
  std::optional<std::string> old_;
};

TEST(TerminalRenderer, LiveRowsAskTheTerminalItsSizeAndTermWhetherItCanPlaceTheCursor) {
  const struct {
    const char* term;  // null: unset
    unsigned short columns, rows;
    int live_rows;
  } cases[] = {
      {"xterm-256color", 80, 25, 25}, {"xterm", 80, 24, 24}, {"xterm", 79, 40, 0}, {"linux", 80, 23, 0},
      {"dumb", 80, 25, 0},           {nullptr, 80, 25, 0},  {"", 80, 25, 0},
  };
  for (const auto& c : cases) {
    int master = -1, slave = -1;
    struct winsize size {};
    size.ws_col = c.columns;
    size.ws_row = c.rows;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    {
      ScopedTerm term(c.term);
      EXPECT_EQ(TerminalRenderer::LiveRows(slave), c.live_rows)
          << (c.term ? c.term : "no TERM") << " " << c.columns << "x" << c.rows;
    }
    ::close(slave);
    ::close(master);
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ScopedTerm term("xterm");
  EXPECT_EQ(TerminalRenderer::LiveRows(fds[1]), 0) << "a pipe";
  ::close(fds[0]);
  ::close(fds[1]);
}

volatile std::sig_atomic_t g_noted = 0;
extern "C" void NoteSignal(int) { g_noted = 1; }

// A write that a signal cuts short (a pipe full while its reader is slow)
// has taken only part of the screen: the rest goes out after it, from
// where the write stopped. The pipe holds 4096 bytes and the screen more.
TEST(TerminalRenderer, AScreenWrittenInPiecesComesOutWhole) {
  Screen screen;
  for (int row = 1; row <= 25; ++row) {
    screen.GotoXY(1, row);
    // Three bytes a cell, but for the row's own letter.
    screen.Write(std::string(1, static_cast<char>('A' + row)) + std::string(78, '\xB1'));
  }
  const std::string expected = RenderPlain(screen, TerminalRenderer::kPlainLineEnd);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int capacity = ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  if (capacity < 0 || static_cast<std::size_t>(capacity) >= expected.size()) {
    GTEST_SKIP() << "the pipe cannot be made smaller than the screen";
  }
  // A handler without SA_RESTART, so that the signal ends the waiting write
  // with what it has written.
  struct sigaction note {}, before {};
  note.sa_handler = NoteSignal;
  sigemptyset(&note.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &note, &before), 0);
  g_noted = 0;

  std::string read;
  const pthread_t writer = ::pthread_self();
  std::thread reader([&] {
    int unread = 0;
    while (::ioctl(ends[0], FIONREAD, &unread) == 0 && unread < capacity) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the writer waits in its write
    ::pthread_kill(writer, SIGUSR1);
    // The handler runs as the write comes back, with what it took: only
    // then is there room for more.
    while (g_noted == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    char buffer[512];
    ssize_t n;
    while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0) read.append(buffer, static_cast<std::size_t>(n));
  });
  {
    TerminalRenderer renderer(ends[1], 0);
    renderer.Present(screen, true);
  }
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  ::sigaction(SIGUSR1, &before, nullptr);
  EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace orvanta
