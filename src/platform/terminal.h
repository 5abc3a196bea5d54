#ifndef ORVANTA_PLATFORM_TERMINAL_H_
#define ORVANTA_PLATFORM_TERMINAL_H_

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace orvanta {

/// The screen as plain UTF-8 rows, trailing blanks trimmed and trailing
/// empty rows dropped, each ended by `line_end`: what a cron job or a pipe
/// gets at the end of a run.
std::string RenderPlain(const Screen& screen, std::string_view line_end = "\n");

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

/// A console that takes the live screen as cells rather than as VT text:
/// a Windows console that refuses virtual-terminal processing (see
/// win32_console_cells.h).
class CellConsole {
 public:
  virtual ~CellConsole() = default;
  /// Brings the console from showing `before` (nothing known when null) to
  /// showing the rows of `view` of `now`, as RenderFrame does on a
  /// terminal, the cursor placed where the screen has it.
  virtual void Draw(const Screen& now, const Screen* before, ScreenView view) = 0;
  /// After the final frame, as on a terminal: the cursor to column 1 of
  /// the view's row `row` (1 for the first) and a line end from there,
  /// which scrolls where that row is the console's last; with 0, to the
  /// top left.
  virtual void Leave(int row) = 0;
};

/// Shows the console screen on a file descriptor: live and in colour on a
/// terminal of at least 80x24, repainting changed cells at most about 30
/// times a second; otherwise only the final screen, as plain rows.
class TerminalRenderer {
 public:
  /// `live_rows` is the terminal's rows the live screen may take (24 or
  /// 25); 0 writes nothing until Present(..., true), and then plain rows.
  /// With `cells`, a live screen is drawn through it instead of as VT text
  /// on `fd`; it must outlive the renderer.
  TerminalRenderer(int fd, int live_rows, CellConsole* cells = nullptr);

  /// Draws `screen` when it is final, or when it has changed and the last
  /// frame is old enough; drops it otherwise.
  void Present(const Screen& screen, bool final);
  /// Draws `screen` on a live screen even if a frame was drawn a moment
  /// ago, unless it is the one shown; writes nothing on no live screen.
  void PresentNow(const Screen& screen);

  /// The rows the live screen may take on `fd` (see LiveRowsFor): 0 unless
  /// it is a terminal of at least 80x24 whose TERM is set and not "dumb".
  static int LiveRows(int fd);

  /// How the plain rows end on this system: LF, or CR LF on Windows, where
  /// a log or a redirected screen is read in Notepad.
  static const char kPlainLineEnd[];

 private:
  // The size query and the writing are the platform's own
  // (posix_terminal.cc, win32_terminal.cc); the drawing is shared. False
  // when not all of `bytes` went out.
  bool Send(const std::string& bytes);
  void Draw(const Screen& screen, bool final, std::chrono::steady_clock::time_point now);

  int fd_;
  int live_rows_;
  CellConsole* cells_;
  std::optional<Screen> shown_;
  ScreenView shown_view_;
  std::uint64_t shown_version_ = ~std::uint64_t{0};
  std::chrono::steady_clock::time_point last_frame_{};
  bool cut_ = false;  // the last frame went out in part: the terminal shows neither
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_TERMINAL_H_
