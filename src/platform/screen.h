#ifndef ORVANTA_PLATFORM_SCREEN_H_
#define ORVANTA_PLATFORM_SCREEN_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta {

/// One character cell of the text screen: a code page 437 byte and its
/// colours, as numbers of the 16-colour PC palette.
struct Cell {
  char Char = ' ';
  std::uint8_t Foreground = 7;
  std::uint8_t Background = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

/// The 80x25 text console in memory. Rows and columns count from 1 at the
/// top left. Every byte written is a glyph (control bytes included), a
/// write that reaches the right edge continues on the next row, and ending
/// a line on the bottom row scrolls the screen up.
class Screen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  Screen();

  /// Text colour 0-15, background 0-7 (higher backgrounds are folded).
  void SetColors(int foreground, int background);
  /// Moves the cursor; positions off the screen are ignored.
  void GotoXY(int column, int row);
  /// Blanks the whole screen in the current background; cursor to 1,1.
  void ClrScr();
  /// Blanks from the cursor to the end of its row; the cursor stays.
  void ClrEol();
  void Write(std::string_view cp437);
  /// Cursor to column 1 of the next row, scrolling on the bottom row.
  void NewLine();

  int CursorColumn() const { return column_; }
  int CursorRow() const { return row_; }
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }
  const Cell& At(int column, int row) const { return cells_[Index(column, row)]; }
  /// The bytes of one row, all 80 of them.
  std::string RowText(int row) const;
  /// Grows on every change, so a renderer can tell whether to repaint.
  std::uint64_t Version() const { return version_; }

 private:
  static int Index(int column, int row) { return (row - 1) * kColumns + (column - 1); }
  void ScrollUp();

  std::array<Cell, kColumns * kRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  std::uint8_t foreground_ = 7;
  std::uint8_t background_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_SCREEN_H_
