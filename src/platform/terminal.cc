#include "platform/terminal.h"

#include <algorithm>

#include "platform/cp437.h"

namespace orvanta {
namespace {

// PC palette order (blue before red) to ANSI order (red before blue).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr auto kFrameInterval = std::chrono::milliseconds(33);

// The lowest row that holds anything but blanks; 0 on a blank screen.
int LastRowWithText(const Screen& screen) {
  for (int r = Screen::kRows; r >= 1; --r) {
    for (int c = 1; c <= Screen::kColumns; ++c) {
      if (screen.At(c, r).Char != ' ') return r;
    }
  }
  return 0;
}

// The terminal's row (1 for the view's first) of the lowest row the run
// wrote, 0 when it wrote none in view.
int LowestRowShown(const Screen& screen, ScreenView view) {
  const int lowest = LastRowWithText(screen);
  return lowest < view.Top ? 0 : lowest - view.Top + 1;
}

// After the final frame: the drawn screen stays, but the shell gets its
// own colours back and its prompt, with whatever comes after it, goes at
// column 1 below the lowest row the run wrote, not at the cursor, which a
// failure or a break may have left mid-screen. The line end from that row
// scrolls the terminal where the screen fills it.
std::string LeaveScreen(const Screen& screen, ScreenView view) {
  std::string out = "\x1b[0m";
  const int row = LowestRowShown(screen, view);
  if (row == 0) return out + "\x1b[1;1H";
  return out + "\x1b[" + std::to_string(row) + ";1H\r\n";
}

}  // namespace

std::string AnsiColors(int foreground, int background) {
  const int fg = (foreground & 8 ? 90 : 30) + kPcToAnsi[foreground & 7];
  const int bg = 40 + kPcToAnsi[background & 7];
  return "0;" + std::to_string(fg) + ";" + std::to_string(bg);
}

std::string RenderPlain(const Screen& screen, std::string_view line_end) {
  std::string rows[Screen::kRows];
  int last = 0;
  for (int r = 1; r <= Screen::kRows; ++r) {
    std::string text = screen.RowText(r);
    const auto end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
    if (!text.empty()) last = r;
    rows[r - 1] = Cp437ToUtf8(text);
  }
  std::string out;
  for (int r = 1; r <= last; ++r) (out += rows[r - 1]) += line_end;
  return out;
}

ScreenView ViewOn(const Screen& screen, int rows) {
  if (rows >= Screen::kRows) return {};
  const int lowest = std::max(screen.CursorRow(), LastRowWithText(screen));
  const int top = std::min(std::max(1, lowest - rows + 1), screen.CursorRow());
  return {top, rows};
}

int LiveRowsFor(int columns, int rows) {
  if (columns < Screen::kColumns) return 0;
  if (rows >= Screen::kRows) return Screen::kRows;
  return rows >= Screen::kRows - 1 ? Screen::kRows - 1 : 0;
}

std::string RenderFrame(const Screen& now, const Screen* before, ScreenView view) {
  std::string out;
  if (before == nullptr) out += "\x1b[H\x1b[2J";
  int pen_fg = -1, pen_bg = -1;
  for (int r = view.Top; r < view.Top + view.Rows; ++r) {
    const int terminal_row = r - view.Top + 1;
    int next_column = -1;  // where the terminal's cursor stands, if known
    for (int c = 1; c <= Screen::kColumns; ++c) {
      const Cell& cell = now.At(c, r);
      if (before != nullptr && cell == before->At(c, r)) continue;
      if (next_column != c) out += "\x1b[" + std::to_string(terminal_row) + ";" + std::to_string(c) + "H";
      if (cell.Foreground != pen_fg || cell.Background != pen_bg) {
        out += "\x1b[" + AnsiColors(cell.Foreground, cell.Background) + "m";
        pen_fg = cell.Foreground;
        pen_bg = cell.Background;
      }
      AppendCp437AsUtf8(static_cast<unsigned char>(cell.Char), out);
      next_column = c + 1;
    }
  }
  out += "\x1b[" + std::to_string(now.CursorRow() - view.Top + 1) + ";" + std::to_string(now.CursorColumn()) + "H";
  return out;
}

TerminalRenderer::TerminalRenderer(int fd, int live_rows, CellConsole* cells)
    : fd_(fd), live_rows_(live_rows), cells_(cells) {}

void TerminalRenderer::Present(const Screen& screen, bool final) {
  if (live_rows_ == 0) {
    if (final) Send(RenderPlain(screen, kPlainLineEnd));
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!final && (screen.Version() == shown_version_ || now - last_frame_ < kFrameInterval)) return;
  Draw(screen, final, now);
}

void TerminalRenderer::PresentNow(const Screen& screen) {
  if (live_rows_ == 0 || screen.Version() == shown_version_) return;
  Draw(screen, false, std::chrono::steady_clock::now());
}

void TerminalRenderer::Draw(const Screen& screen, bool final, std::chrono::steady_clock::time_point now) {
  // A view that has moved down is drawn afresh.
  const ScreenView view = ViewOn(screen, live_rows_);
  const Screen* before = shown_ && view == shown_view_ ? &*shown_ : nullptr;
  if (cells_ != nullptr) {
    // Cells carry their own colours: the console's stay as they were.
    cells_->Draw(screen, before, view);
    if (final) cells_->Leave(LowestRowShown(screen, view));
  } else {
    // After a frame cut short, in the middle of a sequence, perhaps: CAN
    // ends it, and the whole screen is drawn afresh (nothing is known shown).
    std::string frame = cut_ ? "\x18" : "";
    frame += RenderFrame(screen, before, view);
    if (final) frame += LeaveScreen(screen, view);
    cut_ = !Send(frame);
  }
  last_frame_ = now;
  if (cut_) {
    shown_.reset();
    shown_version_ = ~std::uint64_t{0};
    return;
  }
  shown_ = screen;
  shown_view_ = view;
  shown_version_ = screen.Version();
}

}  // namespace orvanta
