/*
 * Keeps the grid as one row-major array of cells, with a 1-based cursor and a current colour pair
 * that is stamped into cells as they are written or blanked. Filling column 80 goes through
 * NewLine, which scrolls on the bottom row. GotoXY and SetColors leave the version alone; the
 * other public mutators raise it.
 */
#include "platform/screen.h"

#include <algorithm>

namespace orvanta {

Screen::Screen() { cells_.fill(Cell{}); }

void Screen::SetColors(int foreground, int background) {
  foreground_ = static_cast<std::uint8_t>(foreground & 0x0F);
  background_ = static_cast<std::uint8_t>(background & 0x07);
}

void Screen::GotoXY(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  column_ = column;
  row_ = row;
}

void Screen::ClrScr() {
  cells_.fill(Cell{' ', foreground_, background_});
  column_ = 1;
  row_ = 1;
  ++version_;
}

void Screen::ClrEol() {
  for (int c = column_; c <= kColumns; ++c) cells_[Index(c, row_)] = Cell{' ', foreground_, background_};
  ++version_;
}

void Screen::Write(std::string_view cp437) {
  // Text that ends before the right edge, as the counters do, goes in at
  // once; the rest cell by cell, wrapping and scrolling.
  if (cp437.size() <= static_cast<std::size_t>(kColumns - column_)) {
    // Filling column 80 is left to the loop below: from column 79 one byte fits here, but two
    // would leave the cursor at 81, outside the row.
    Cell* cell = &cells_[Index(column_, row_)];
    for (char ch : cp437) *cell++ = Cell{ch, foreground_, background_};
    column_ += static_cast<int>(cp437.size());
    ++version_;
    return;
  }
  for (char ch : cp437) {
    cells_[Index(column_, row_)] = Cell{ch, foreground_, background_};
    if (++column_ > kColumns) NewLine();
  }
  ++version_;
}

void Screen::NewLine() {
  column_ = 1;
  if (row_ == kRows) {
    ScrollUp();
  } else {
    ++row_;
  }
  ++version_;
}

void Screen::ScrollUp() {
  // The ranges overlap, which std::copy allows because the destination starts before the source.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', foreground_, background_});
}

std::string Screen::RowText(int row) const {
  std::string text(kColumns, ' ');
  for (int c = 1; c <= kColumns; ++c) text[static_cast<std::size_t>(c - 1)] = At(c, row).Char;
  return text;
}

}  // namespace orvanta
