/*
 * Paints a text screen into a Windows console through console API calls, and probes whether a
 * console obeys escape sequences. A draw with no earlier frame blanks the window and records its
 * top left corner as the origin. Later draws and the final cursor placement count from that
 * origin, so such a full draw has to come first.
 */
#include "platform/win32_console_cells.h"

#include "platform/cp437.h"

namespace orvanta {

bool ActsOnVt(HANDLE console) {
  static constexpr char kReset[] = "\x1b[0m";
  CONSOLE_SCREEN_BUFFER_INFO before{}, after{};
  DWORD written = 0;
  // The chain fixes the order: position, write, position again. A failure at any step counts as
  // not acting on the sequences.
  return ::GetConsoleScreenBufferInfo(console, &before) &&
         ::WriteFile(console, kReset, sizeof kReset - 1, &written, nullptr) &&
         ::GetConsoleScreenBufferInfo(console, &after) && before.dwCursorPosition.X == after.dwCursorPosition.X &&
         before.dwCursorPosition.Y == after.dwCursorPosition.Y;
}

void Win32ConsoleCells::Draw(const Screen& now, const Screen* before, ScreenView view) {
  int first = view.Top, last = view.Top + view.Rows - 1;
  if (before == nullptr) {
    // As "\x1b[H\x1b[2J" on the VT path: the whole window blanked in the
    // console's own colours, the screen from its top left.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // Without the window's rectangle nothing is drawn, and the origin stays as it was.
    if (!::GetConsoleScreenBufferInfo(console_, &info)) return;
    origin_ = {info.srWindow.Left, info.srWindow.Top};
    // Both edges belong to the window, hence the 1: Left 0 and Right 79 give 80.
    const DWORD width = info.srWindow.Right - info.srWindow.Left + 1;
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
      // Characters and attributes are filled separately, as each call leaves the other half of a
      // cell alone.
      DWORD done = 0;
      ::FillConsoleOutputCharacterW(console_, L' ', width, {origin_.X, y}, &done);
      ::FillConsoleOutputAttribute(console_, info.wAttributes, width, {origin_.X, y}, &done);
    }
  } else {
    // Only the rows from the first changed one to the last.
    auto changed = [&](int r) {
      for (int c = 1; c <= Screen::kColumns; ++c) {
        if (!(now.At(c, r) == before->At(c, r))) return true;
      }
      return false;
    };
    while (first <= last && !changed(first)) ++first;
    while (last >= first && !changed(last)) --last;
  }
  // If rows 4 and 9 changed, all six from 4 to 9 are written in one call. If none did, first has
  // passed last and only the cursor is placed.
  if (first <= last) {
    // Filled from the start without gaps, whichever row comes first; the view may not have more
    // than kRows rows.
    CHAR_INFO cells[Screen::kColumns * Screen::kRows];
    CHAR_INFO* cell = cells;
    for (int r = first; r <= last; ++r) {
      for (int c = 1; c <= Screen::kColumns; ++c, ++cell) {
        const Cell& shown = now.At(c, r);
        cell->Char.UnicodeChar = static_cast<WCHAR>(Cp437CodePoint(static_cast<unsigned char>(shown.Char)));
        // Foreground in bits 0 to 3, background in bits 4 to 6: 14 on 1 becomes 0x1E.
        cell->Attributes = static_cast<WORD>((shown.Foreground & 0x0F) | (shown.Background & 0x07) << 4);
      }
    }
    // Screen rows are counted from the view's top: with Top 3 and origin row 100, row 5 lands on
    // 102.
    const SHORT top = static_cast<SHORT>(origin_.Y + first - view.Top);
    SMALL_RECT region{origin_.X, top, static_cast<SHORT>(origin_.X + Screen::kColumns - 1),
                      static_cast<SHORT>(top + last - first)};
    ::WriteConsoleOutputW(console_, cells, {Screen::kColumns, static_cast<SHORT>(last - first + 1)}, {0, 0},
                          &region);
  }
  ::SetConsoleCursorPosition(console_, {static_cast<SHORT>(origin_.X + now.CursorColumn() - 1),
                                        static_cast<SHORT>(origin_.Y + now.CursorRow() - view.Top)});
}

void Win32ConsoleCells::Leave(int row) {
  // Row 0 means the origin itself, with no line end. Other rows count from 1 at the origin, not in
  // screen rows as in Draw.
  if (row == 0) {
    ::SetConsoleCursorPosition(console_, origin_);
    return;
  }
  ::SetConsoleCursorPosition(console_, {origin_.X, static_cast<SHORT>(origin_.Y + row - 1)});
  // The console's own line end, which scrolls its buffer on the last row.
  static constexpr WCHAR kLineEnd[] = L"\r\n";
  DWORD written = 0;
  ::WriteConsoleW(console_, kLineEnd, 2, &written, nullptr);
}

}  // namespace orvanta
