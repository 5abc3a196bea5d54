// What the terminal renderer asks of a Windows console: the size of its
// window, and the writing of what is drawn.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal.h"
#include "platform/win32_console_text.h"

namespace orvanta {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

const char TerminalRenderer::kPlainLineEnd[] = "\r\n";

// A console has no TERM; one set to "dumb" (by a shell from elsewhere)
// still asks for the plain rows.
int TerminalRenderer::LiveRows(int fd) {
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(HandleOf(fd), &info)) return 0;
  return LiveRowsFor(info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1);
}

// UTF-8 to a pipe or a file; the console's own characters to a console,
// the final screen's plain rows and the VT frames alike.
bool TerminalRenderer::Send(const std::string& bytes) {
  const HANDLE out = HandleOf(fd_);
  DWORD mode = 0;
  if (::GetConsoleMode(out, &mode)) {
    WriteConsoleText(out, bytes);
    return true;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    // A closed console or pipe is no reason to fail the run.
    if (!::WriteFile(out, bytes.data() + done, n, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

}  // namespace orvanta
