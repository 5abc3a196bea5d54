// The size and TERM queries of a POSIX terminal, on pseudo-terminals, and
// a frame that does not all go out.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/screen.h"
#include "platform/terminal.h"

namespace orvanta {
namespace {

// Sets TERM for one test and puts it back.
class ScopedTerm {
 public:
  explicit ScopedTerm(const char* value) {
    // The old value is copied, as the setenv that follows may invalidate the pointer from getenv.
    if (const char* old = std::getenv("TERM")) old_ = old;
    value ? ::setenv("TERM", value, 1) : ::unsetenv("TERM");
  }
  ~ScopedTerm() { old_ ? ::setenv("TERM", old_->c_str(), 1) : ::unsetenv("TERM"); }

 private:
  // Empty when TERM was not set, which differs from set to "": the destructor then unsets it
  // again.
  std::optional<std::string> old_;
};

// Of the sizes tried, 80 by 24 is the smallest that is live: 79 columns or 23 rows give 0, and so
// does an unset, empty or "dumb" TERM at a good size.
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
  // TERM is a good one here, so only the check for a terminal can give the 0.
  ScopedTerm term("xterm");
  EXPECT_EQ(TerminalRenderer::LiveRows(fds[1]), 0) << "a pipe";
  ::close(fds[0]);
  ::close(fds[1]);
}

// A frame that does not all go out leaves the terminal showing neither
// screen, perhaps in the middle of a sequence: the next frame ends that
// sequence and draws the whole screen, not what changed since the cut one.
// The first frame's write fails (the descriptor is open only to read); the
// second goes to a file put in its place.
TEST(TerminalRenderer, AFrameCutShortIsDrawnAfreshNextTime) {
  Screen first, second;
  first.Write("first");
  second.Write("sec");
  second.Write("ond");  // a version of its own, not taken for the one shown
  char name[] = "/tmp/orvanta-frame-XXXXXX";
  const int file = ::mkstemp(name);
  ASSERT_GE(file, 0);
  ::unlink(name);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const int terminal = fds[0];  // read only: every write fails
  TerminalRenderer renderer(terminal, 25);
  renderer.PresentNow(first);
  ASSERT_EQ(::dup2(file, terminal), terminal);
  renderer.PresentNow(second);
  std::string written(4096, '\0');
  const ssize_t n = ::pread(file, written.data(), written.size(), 0);
  written.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(written, "\x18" + RenderFrame(second, nullptr));
  ::close(terminal);
  ::close(fds[1]);
  ::close(file);
}

}  // namespace
}  // namespace orvanta
