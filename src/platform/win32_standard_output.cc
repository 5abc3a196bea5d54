#include "platform/standard_output.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace orvanta {

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails
// and is left at that.
void WriteStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// A console takes the text as UTF-16, so that the system's words show in
// its language whatever the console's code page; a file or a pipe takes
// UTF-8, its line ends CR LF through the runtime's text mode.
void WriteStandardError(std::string_view text) {
  const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (err != INVALID_HANDLE_VALUE && err != nullptr && ::GetConsoleMode(err, &mode)) {
    try {
      std::wstring wide(text.size(), L'\0');
      const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                              static_cast<int>(wide.size()));
      std::wstring lines;
      for (int i = 0; i < units; ++i) {
        if (wide[i] == L'\n') lines += L'\r';
        lines += wide[i];
      }
      DWORD written = 0;
      ::WriteConsoleW(err, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    } catch (...) {
      // No memory left for the line: it is let go.
    }
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace orvanta
