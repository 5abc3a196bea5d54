#include "platform/win32_console_text.h"

#include <algorithm>
#include <string>

namespace orvanta {

void WriteInPieces(std::wstring_view text, const ConsoleWrite& write) {
  while (!text.empty()) {
    std::size_t n = std::min(text.size(), kConsolePieceUnits);
    // A surrogate pair stays in one piece.
    if (n > 1 && n < text.size() && IS_HIGH_SURROGATE(text[n - 1])) --n;
    const std::size_t taken = std::min(write(text.substr(0, n)), n);
    if (taken == 0) return;
    text.remove_prefix(taken);
  }
}

// A console takes the text as the characters it is, in UTF-16: written as
// bytes it would read them in its output code page (437 on an American DOS
// box, 850 on a Western European one), where the check mark's UTF-8 shows
// as three other glyphs.
void WriteConsoleText(HANDLE console, std::string_view utf8) {
  if (utf8.empty()) return;
  const int size = static_cast<int>(utf8.size());
  std::wstring text(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0), L'\0');
  if (text.empty()) return;
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), static_cast<int>(text.size()));
  WriteInPieces(text, [console](std::wstring_view piece) -> std::size_t {
    DWORD written = 0;
    // A closed console is no reason to fail the run.
    if (!::WriteConsoleW(console, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr)) return 0;
    return written;
  });
}

}  // namespace orvanta
