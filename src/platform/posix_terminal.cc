// What the terminal renderer asks of a POSIX terminal: its size, and the
// writing of what is drawn.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix_write.h"
#include "platform/terminal.h"

namespace orvanta {

const char TerminalRenderer::kPlainLineEnd[] = "\n";

int TerminalRenderer::LiveRows(int fd) {
  // A terminal that cannot place the cursor gets the plain rows, as a pipe.
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return 0;
  if (!::isatty(fd)) return 0;
  struct winsize ws {};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) return 0;
  return LiveRowsFor(ws.ws_col, ws.ws_row);
}

// A closed terminal is no reason to fail the run; one that takes nothing
// once the run is to end gets no more.
bool TerminalRenderer::Send(const std::string& bytes) { return WriteWhole(fd_, bytes); }

}  // namespace orvanta
