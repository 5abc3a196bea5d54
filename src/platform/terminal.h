#ifndef ORVANTA_PLATFORM_TERMINAL_H_
#define ORVANTA_PLATFORM_TERMINAL_H_

#include <chrono>
#include <optional>
#include <string>

#include "platform/screen.h"

namespace orvanta {

/// The screen as plain UTF-8 rows, trailing blanks trimmed and trailing
/// empty rows dropped: what a cron job or a pipe gets at the end of a run.
std::string RenderPlain(const Screen& screen);

/// ANSI/VT text that brings a terminal showing `before` (nothing known when
/// null) to show `now`, at its top left, with the cursor left where the
/// screen has it.
std::string RenderFrame(const Screen& now, const Screen* before);

/// The ANSI colour parameters of a PC palette pair, e.g. "0;93;44".
std::string AnsiColors(int foreground, int background);

/// Shows the console screen on a file descriptor: live and in colour on a
/// terminal of at least 80x25, repainting changed cells at most about 30
/// times a second; otherwise only the final screen, as plain rows.
class TerminalRenderer {
 public:
  /// `live` false writes nothing until Present(..., true).
  TerminalRenderer(int fd, bool live);

  void Present(const Screen& screen, bool final);
  /// Whether Present(..., false) would draw now.
  bool FrameDue() const;

  /// Whether `fd` is a terminal of at least 80 columns and 25 rows.
  static bool IsLargeTerminal(int fd);

 private:
  void Send(const std::string& bytes);

  int fd_;
  bool live_;
  std::optional<Screen> shown_;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_TERMINAL_H_
