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

/// The rows of the screen that a terminal shows: `Rows` of them from `Top`.
struct ScreenView {
  int Top = 1;
  int Rows = Screen::kRows;
  friend bool operator==(const ScreenView&, const ScreenView&) = default;
};

/// The view of `screen` on a terminal of `rows` rows (24 or more): the whole
/// screen when it fits; on 24 rows, rows 1 to 24, or 2 to 25 once the
/// cursor or any text has reached the bottom row (the cursor stays in
/// view).
ScreenView ViewOn(const Screen& screen, int rows);

/// How many rows of a terminal of `columns` x `rows` the live screen takes:
/// 25 on one of at least 80x25, 24 on one of 80x24, 0 (no live screen) on
/// anything smaller.
int LiveRowsFor(int columns, int rows);

/// ANSI/VT text that brings a terminal showing `before` (nothing known when
/// null) to show `now`, at its top left, with the cursor left where the
/// screen has it. Only the rows of `view` are drawn, the first of them on
/// the terminal's first row; `before` must have been drawn in the same view.
std::string RenderFrame(const Screen& now, const Screen* before, ScreenView view = {});

/// The ANSI colour parameters of a PC palette pair, e.g. "0;93;44".
std::string AnsiColors(int foreground, int background);

/// Shows the console screen on a file descriptor: live and in colour on a
/// terminal of at least 80x24, repainting changed cells at most about 30
/// times a second; otherwise only the final screen, as plain rows.
class TerminalRenderer {
 public:
  /// `live_rows` is the terminal's rows the live screen may take (24 or
  /// 25); 0 writes nothing until Present(..., true), and then plain rows.
  TerminalRenderer(int fd, int live_rows);

  void Present(const Screen& screen, bool final);
  /// Draws `screen` on a live screen even if a frame was drawn a moment
  /// ago, unless it is the one shown; writes nothing on no live screen.
  void PresentNow(const Screen& screen);
  /// Whether Present(..., false) would draw now.
  bool FrameDue() const;
  /// How many counters shown go by between two asks of FrameDue, which
  /// looks at the clock: a frame comes at most that many counters late, a
  /// few microseconds. Never, where the screen is only shown at the end.
  unsigned FrameAskEvery() const { return live_rows_ != 0 ? kClockEvery : 0; }
  static constexpr unsigned kClockEvery = 64;

  /// The rows the live screen may take on `fd` (see LiveRowsFor): 0 unless
  /// it is a terminal of at least 80x24 whose TERM is set and not "dumb".
  static int LiveRows(int fd);

 private:
  // The size query and the writing are the platform's own
  // (posix_terminal.cc, win32_terminal.cc); the drawing is shared.
  void Send(const std::string& bytes);
  void Draw(const Screen& screen, bool final, std::chrono::steady_clock::time_point now);

  int fd_;
  int live_rows_;
  std::optional<Screen> shown_;
  ScreenView shown_view_;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_TERMINAL_H_
