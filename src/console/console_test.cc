#include "console/console.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "testing/fake_platform.h"

namespace orvanta {
namespace {

// The row as text from `column` on, trailing blanks dropped.
std::string TextFrom(const Screen& screen, int row, int column = 1) {
  // Columns count from 1 as on the screen, while substr counts from 0.
  std::string text = screen.RowText(row).substr(static_cast<std::size_t>(column - 1));
  // On a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the result is empty.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Runs `body`, which must end the run, and returns the exit status it ends with.
template <typename Body>
int EndStatus(Body body) {
  // Only RunEnd is caught; another exception type passes through to the test framework.
  try {
    body();
  } catch (const RunEnd& end) {
    return end.Status;
  }
  // ADD_FAILURE rather than a fatal assertion, since those cannot be used in a function that
  // returns a value. The -1 after it matches none of the statuses the tests expect.
  ADD_FAILURE() << "the run did not end";
  return -1;
}

TEST(Console, EachColourPairIsThePcPaletteOne) {
  const struct {
    ConsoleColors colors;
    int foreground;
    int background;
  } cases[] = {
      {ConsoleColors::kBanner, 1, 7},
      {ConsoleColors::kStep, 14, 1},
      {ConsoleColors::kCounter, 4, 7},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    Console console(platform);
    console.Use(c.colors);
    console.Write("x");
    EXPECT_EQ(console.screen().At(1, 1), (Cell{'x', static_cast<std::uint8_t>(c.foreground),
                                              static_cast<std::uint8_t>(c.background)}))
        << "pair " << static_cast<int>(c.colors);
  }
}

// The counters land at column 50 over whatever the row held, in the counter
// colours, and leave the cursor behind them without ending the line.
TEST(Console, CountersAreWrittenOverOldTextAtColumnFifty) {
  const struct {
    const char* name;
    void (*show)(Console&, std::int32_t);
    int row;
    const char* text;
  } cases[] = {
      {"record", ShowRecordCounter, 4, " Processing record #"},
      {"call", ShowCallCounter, 6, " Processing call #"},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    Console console(platform);
    console.Use(ConsoleColors::kStep);
    console.GotoXY(1, c.row);
    // Fills the row in the step colours, so that a cell the counter touches differs from one it
    // leaves alone in both character and colour.
    console.Write(std::string(80, '='));

    c.show(console, 7);
    // The record text is 20 characters, so with "7.. " the counter takes 24 cells, columns 50 to
    // 73, and the cursor stops at 74. The call text is 18, which puts the cursor at 72.
    const std::string first = std::string(c.text) + "7.. ";
    EXPECT_EQ(TextFrom(console.screen(), c.row, 50).substr(0, first.size()), first) << c.name;
    // Column 49 still in the step colours and column 50 in the counter colours pin the left edge
    // exactly.
    EXPECT_EQ(console.screen().At(49, c.row), (Cell{'=', 14, 1})) << c.name;
    EXPECT_EQ(console.screen().At(50, c.row), (Cell{' ', 4, 7})) << c.name;
    // The old text past the counter is not erased.
    const int after = 50 + static_cast<int>(first.size());
    EXPECT_EQ(console.screen().At(after, c.row), (Cell{'=', 14, 1})) << c.name;
    EXPECT_EQ(console.screen().CursorColumn(), after) << c.name;
    EXPECT_EQ(console.screen().CursorRow(), c.row) << c.name;

    // A longer number covers the shorter one entirely.
    c.show(console, 12345);
    // The checks above have already settled the 7 into the cells, so this counter is drawn over
    // it. For the record counter that is 28 cells, and the first old '=' is at column 78.
    const std::string second = std::string(c.text) + "12345.. ";
    EXPECT_EQ(console.screen().RowText(c.row).substr(49, second.size()), second) << c.name;
    EXPECT_EQ(console.screen().At(50 + static_cast<int>(second.size()), c.row).Char, '=') << c.name;
  }
}

TEST(Console, ACounterPastTheRightEdgeWrapsOntoTheNextRow) {
  FakePlatform platform;
  Console console(platform);
  ShowRecordCounter(console, 2'000'000'000);  // 33 wide from column 50
  // Columns 50 to 80 hold 31 of the 33 characters. The second dot and the closing blank fall on
  // row 5, which leaves the cursor at column 3.
  EXPECT_EQ(TextFrom(console.screen(), 4, 50), " Processing record #2000000000.");
  EXPECT_EQ(TextFrom(console.screen(), 5), ".");
  // TextFrom drops trailing blanks, so the closing blank is proved by its colours instead.
  EXPECT_EQ(console.screen().At(2, 5), (Cell{' ', 4, 7}));
  EXPECT_EQ(console.screen().CursorRow(), 5);
  EXPECT_EQ(console.screen().CursorColumn(), 3);
}

TEST(Console, FailRunWritesTheRuntimeErrorAtTheCursorInTheColoursInForce) {
  const struct {
    int failure;
    FailSite where;
    const char* text;
  } cases[] = {
      {2, {0x0001, 0x00A6, "cannot read"}, "Runtime error 002 at 0001:00A6."},
      {5, {0x0000, 0x0000, "cannot use"}, "Runtime error 005 at 0000:0000."},
      {100, {0x0002, 0x00B4, "cannot read"}, "Runtime error 100 at 0002:00B4."},
      {101, {0xABCD, 0xEF09, "cannot write"}, "Runtime error 101 at ABCD:EF09."},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    Console console(platform);
    ShowRecordCounter(console, 3);  // leaves the counter colours in force at 4,74
    EXPECT_EQ(EndStatus([&] { FailRun(console, c.failure, c.where); }), c.failure) << c.text;
    const std::string text = c.text;
    // 31 characters from column 74 wrap after seven.
    EXPECT_EQ(console.screen().RowText(4).substr(73), text.substr(0, 7)) << c.text;
    EXPECT_EQ(TextFrom(console.screen(), 5), text.substr(7)) << c.text;
    EXPECT_EQ(console.screen().At(1, 5), (Cell{text[7], 4, 7})) << c.text;
    EXPECT_EQ(console.screen().CursorRow(), 6) << c.text;
    EXPECT_EQ(console.screen().CursorColumn(), 1) << c.text;
  }
}

TEST(Console, AbortRunEndsWithStatusZeroInTheStepColours) {
  FakePlatform platform;
  Console console(platform);
  // Starts from other colours, so the step colours found below must have been set by AbortRun
  // itself.
  console.Use(ConsoleColors::kCounter);
  EXPECT_EQ(EndStatus([&] { AbortRun(console); }), 0);
  EXPECT_EQ(TextFrom(console.screen(), 1), "\xFB  Aborting..");
  EXPECT_EQ(console.screen().At(1, 1), (Cell{'\xFB', 14, 1}));
  EXPECT_EQ(console.screen().CursorRow(), 2);
}

TEST(Console, AKeyboardBreakEchoesAtTheNextWriteAndEndsWith255) {
  const struct {
    const char* name;
    void (*write)(Console&);
  } cases[] = {
      {"Write", [](Console& c) { c.Write("never shown"); }},
      {"WriteLine", [](Console& c) { c.WriteLine("never shown"); }},
      {"counter", [](Console& c) { ShowRecordCounter(c, 9); }},
      {"FailRun", [](Console& c) { FailRun(c, 101, FailSite{0x0004, 0x0121, "cannot write"}); }},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    bool pending = false;
    platform.break_when = [&] { return std::exchange(pending, false); };
    Console console(platform);
    console.Use(ConsoleColors::kStep);
    console.Write("ab");
    pending = true;
    EXPECT_EQ(EndStatus([&] { c.write(console); }), 255) << c.name;
    const Screen& screen = console.screen();
    // The counter moves the cursor before it writes, so the echo lands there.
    const int row = std::string(c.name) == "counter" ? 4 : 1;
    const int column = row == 4 ? 50 : 3;
    EXPECT_EQ(screen.RowText(row).substr(static_cast<std::size_t>(column - 1), 2), "^C") << c.name;
    EXPECT_EQ(screen.RowText(row).find("never"), std::string::npos) << c.name;
    EXPECT_EQ(screen.RowText(row).find("Runtime"), std::string::npos) << c.name;
    EXPECT_EQ(screen.CursorRow(), row + 1) << c.name;
    EXPECT_EQ(screen.CursorColumn(), 1) << c.name;
  }
}

// A stop request (SIGTERM and the like) ends the run where a keyboard
// break would, but was never typed, so nothing is echoed.
TEST(Console, AStopRequestEndsWith128AndItsNumberWithoutAnEcho) {
  for (const bool at_counter : {false, true}) {
    FakePlatform platform;
    // The console asks for the stop number only once a break has been taken, so pending must be
    // set as well for the run to end.
    platform.stop = 15;
    bool pending = false;
    platform.break_when = [&] { return std::exchange(pending, false); };
    Console console(platform);
    console.Write("ab");
    pending = true;
    const int status = EndStatus([&] {
      // With at_counter set, the run ends here and the WriteLine below is not reached.
      if (at_counter) ShowRecordCounter(console, 9);
      console.WriteLine("never shown");
    });
    EXPECT_EQ(status, 128 + 15) << at_counter;
    // The blank in the third column is where "^C" would have begun.
    EXPECT_EQ(console.screen().RowText(1).substr(0, 3), "ab ") << at_counter;
    EXPECT_EQ(console.screen().RowText(4).find_first_not_of(' '), std::string::npos) << at_counter;
  }
}

// Counters held back must leave every screen that can be seen as writing
// each one at once does: a differential over short scripts, each ending the
// way a run can.
TEST(Console, HeldCountersLeaveTheScreenAsWritingEachAtOnce) {
  const struct {
    const char* name;
    void (*script)(Console&);
    int breaks_at;  // the keyboard break comes at this console write, 0 none
  } cases[] = {
      {"counters past two presents",
       [](Console& c) {
         for (int i = 1; i <= 2 * static_cast<int>(Console::kCountersPerPresent) + 88; ++i) ShowRecordCounter(c, i);
       },
       0},
      {"counters then a line",
       [](Console& c) {
         for (int i = 1; i <= 120; ++i) ShowCallCounter(c, i);
         c.Use(ConsoleColors::kStep);
         c.GotoXY(1, 11);
         c.WriteLine("next");
       },
       0},
      {"both counters in turn",
       [](Console& c) {
         for (int i = 1; i <= 30; ++i) {
           ShowRecordCounter(c, i);
           ShowCallCounter(c, 1000 - i);  // shrinking: each must be written
         }
       },
       0},
      {"a number that gets shorter",
       [](Console& c) {
         ShowCallCounter(c, 12345);
         ShowCallCounter(c, 7);
         ShowCallCounter(c, -3);
         ShowCallCounter(c, -40);
         ShowCallCounter(c, -10);  // shorter again, though larger: a negative one is never only held
         ShowCallCounter(c, -9);
       },
       0},
      {"past the right edge",
       [](Console& c) {
         for (std::int32_t n : {999'999'999, 1'000'000'000, 2'000'000'000}) ShowRecordCounter(c, n);
         c.Write("x");
       },
       0},
      {"then FailRun",
       [](Console& c) {
         for (int i = 1; i <= 9; ++i) ShowCallCounter(c, i);
         FailRun(c, 101, FailSite{0x0004, 0x0121, "cannot write"});
       },
       0},
      {"break at a counter", [](Console& c) { for (int i = 1; i <= 50; ++i) ShowCallCounter(c, i * 7); }, 20},
      {"break at the write after them",
       [](Console& c) {
         for (int i = 1; i <= 5; ++i) ShowRecordCounter(c, i);
         c.Write("never");
       },
       6},
      {"break noticed between writes",
       [](Console& c) {
         for (int i = 1; i <= 5; ++i) ShowRecordCounter(c, i);
         c.NoticeBreak();
       },
       6},
  };
  for (const auto& c : cases) {
    // Each counter written into the screen at once (the platform looks at
    // the screen at every counter, which settles it), and held back.
    constexpr int kModes = 2;
    Screen screens[kModes];
    std::optional<Screen> presented[kModes];
    int ends[kModes] = {-1, -1};
    for (int held = 0; held < kModes; ++held) {
      FakePlatform platform;
      Console console(platform);
      int writes = 0;
      platform.break_when = [&] {
        if (held == 0) console.screen();
        return ++writes == c.breaks_at;
      };
      console.Use(ConsoleColors::kStep);
      console.WriteLine(std::string(200, '='));
      try {
        c.script(console);
        ends[held] = 0;
      } catch (const RunEnd& end) {
        ends[held] = end.Status;
      }
      presented[held] = platform.presented;
      console.Present(true);
      ASSERT_TRUE(platform.final_screen) << c.name;
      screens[held] = *platform.final_screen;
    }
    EXPECT_EQ(ends[1], ends[0]) << c.name;
    ASSERT_TRUE(presented[0] && presented[1]) << c.name;
    for (const auto& [shown, name] : {std::pair{screens, "final"}, std::pair{&*presented[0], "last presented"}}) {
      const Screen& reference = shown[0];
      const Screen& held = shown == screens ? screens[1] : *presented[1];
      for (int row = 1; row <= Screen::kRows; ++row) {
        for (int column = 1; column <= Screen::kColumns; ++column) {
          ASSERT_EQ(held.At(column, row), reference.At(column, row))
              << c.name << ", " << name << " screen: row " << row << ", column " << column;
        }
      }
      EXPECT_EQ(held.CursorRow(), reference.CursorRow()) << c.name << ", " << name;
      EXPECT_EQ(held.CursorColumn(), reference.CursorColumn()) << c.name << ", " << name;
      EXPECT_EQ(held.Foreground(), reference.Foreground()) << c.name << ", " << name;
    }
  }
}

// The counters reach the platform at every kCountersPerPresent-th one,
// whichever counter it is, each time with the latest on the screen.
TEST(Console, EveryFewHundredCountersTheLatestIsPresented) {
  constexpr int kEvery = static_cast<int>(Console::kCountersPerPresent);
  const struct {
    const char* name;
    bool alternate;  // the record and the call counter in turn
  } cases[] = {{"one counter", false}, {"both in turn", true}};
  for (const auto& c : cases) {
    FakePlatform platform;
    Console console(platform);
    // Stops one short, at 1023 counters. Nothing else is written, so any present before the next
    // counter would be a miscount.
    for (int i = 1; i < kEvery; ++i) {
      if (c.alternate && i % 2 == 0) {
        ShowRecordCounter(console, i);
      } else {
        ShowCallCounter(console, i);
      }
    }
    EXPECT_EQ(platform.presents, 0) << c.name;
    ShowCallCounter(console, kEvery);
    ASSERT_EQ(platform.presents, 1) << c.name;
    // The present settles the held counter first, so the number on the screen is the 1024th and
    // not an earlier one.
    EXPECT_EQ(TextFrom(*platform.presented, 6, 50), " Processing call #" + std::to_string(kEvery) + "..") << c.name;
    // The countdown starts again after each present, so 3072 more counters add exactly three to
    // the first.
    for (int i = 1; i <= 3 * kEvery; ++i) ShowCallCounter(console, kEvery + i);
    EXPECT_EQ(platform.presents, 4) << c.name;
  }
}

}  // namespace
}  // namespace orvanta
