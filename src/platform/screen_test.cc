/*
 * Checks cursor movement, wrapping, scrolling and colours through the public calls of Screen, with
 * a fresh screen in each test.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

TEST(Screen, WritingAtColumnEightyWrapsAtOnce) {
  Screen screen;
  screen.GotoXY(79, 3);
  screen.Write("AB");
  EXPECT_EQ(screen.At(79, 3).Char, 'A');
  EXPECT_EQ(screen.At(80, 3).Char, 'B');
  // The wrap comes as soon as column 80 is filled, not when the next byte arrives, so the cursor
  // already stands on row 4 before "C" is written.
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 4);
  screen.Write("C");
  EXPECT_EQ(screen.At(1, 4).Char, 'C');
}

TEST(Screen, EndingALineOnTheBottomRowScrollsInTheCurrentBackground) {
  Screen screen;
  screen.SetColors(14, 1);
  screen.GotoXY(1, 1);
  screen.Write("top");
  screen.GotoXY(1, 25);
  screen.Write("bottom");
  screen.NewLine();
  EXPECT_EQ(screen.RowText(24).substr(0, 6), "bottom");
  // "top" has left the screen: row 1 now holds what was row 2, which was blank.
  EXPECT_EQ(screen.RowText(1).substr(0, 3), "   ");
  EXPECT_EQ(screen.RowText(25), std::string(80, ' '));
  EXPECT_EQ(screen.At(1, 25).Background, 1);
  EXPECT_EQ(screen.CursorRow(), 25);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(Screen, WritingTheLastCellScrolls) {
  Screen screen;
  screen.GotoXY(80, 25);
  screen.Write("Z");
  // Filling the last cell scrolls within the same Write, so the byte put on row 25 is found on row
  // 24.
  EXPECT_EQ(screen.At(80, 24).Char, 'Z');
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(Screen, ClearingFillsWithTheCurrentBackground) {
  Screen screen;
  screen.SetColors(14, 1);
  screen.Write("junk");
  screen.ClrScr();
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.At(40, 13), (Cell{' ', 14, 1}));

  // A second background tells the cells ClrEol touches, columns 10 to 80, from those ClrScr left
  // at 1.
  screen.SetColors(1, 7);
  screen.GotoXY(10, 5);
  screen.ClrEol();
  EXPECT_EQ(screen.At(9, 5).Background, 1);
  EXPECT_EQ(screen.At(10, 5).Background, 7);
  EXPECT_EQ(screen.At(80, 5).Background, 7);
  EXPECT_EQ(screen.CursorColumn(), 10);
}

TEST(Screen, TextTakesTheColoursInForceAndControlBytesAreGlyphs) {
  Screen screen;
  screen.SetColors(4, 7);
  screen.Write("a\nb");
  EXPECT_EQ(screen.At(1, 1), (Cell{'a', 4, 7}));
  // The line feed takes a cell of its own, which puts "b" in column 3 of the same row.
  EXPECT_EQ(screen.At(2, 1).Char, '\n');
  EXPECT_EQ(screen.At(3, 1).Char, 'b');
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(Screen, PositionsOffTheScreenAreIgnored) {
  Screen screen;
  screen.GotoXY(5, 6);
  // Each pair is one step past a single edge. Starting from 5,6 would show a clamp or a reset to
  // 1,1.
  for (auto [c, r] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    screen.GotoXY(c, r);
    EXPECT_EQ(screen.CursorColumn(), 5);
    EXPECT_EQ(screen.CursorRow(), 6);
  }
}

}  // namespace
}  // namespace orvanta
