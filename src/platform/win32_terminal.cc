// What the terminal renderer asks of a Windows console: the size of its
// window, and the writing of what is drawn.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal.h"

namespace orvanta {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A console takes the text as the characters it is, in UTF-16: written as
// bytes it would read them in its output code page (437 on an American DOS
// box, 850 on a Western European one), where the check mark's UTF-8 shows
// as three other glyphs. Pieces of 8192 units stay below the console's
// buffer limit of Windows 7.
void WriteConsoleText(HANDLE console, const std::string& utf8) {
  if (utf8.empty()) return;
  const int size = static_cast<int>(utf8.size());
  std::wstring text(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
  if (text.empty()) return;
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), static_cast<int>(text.size()));
  std::size_t done = 0;
  while (done < text.size()) {
    std::size_t n = std::min<std::size_t>(text.size() - done, 8192);
    // A surrogate pair stays in one piece.
    if (n > 1 && done + n < text.size() && IS_HIGH_SURROGATE(text[done + n - 1])) --n;
    DWORD written = 0;
    // A closed console is no reason to fail the run.
    if (!::WriteConsoleW(console, text.data() + done, static_cast<DWORD>(n), &written, nullptr) || written == 0) {
      return;
    }
    done += written;
  }
}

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
void TerminalRenderer::Send(const std::string& bytes) {
  const HANDLE out = HandleOf(fd_);
  DWORD mode = 0;
  if (::GetConsoleMode(out, &mode)) {
    WriteConsoleText(out, bytes);
    return;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    // A closed console or pipe is no reason to fail the run.
    if (!::WriteFile(out, bytes.data() + done, n, &written, nullptr) || written == 0) return;
    done += written;
  }
}

}  // namespace orvanta
