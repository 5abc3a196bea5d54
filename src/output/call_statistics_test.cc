/*
 * Checks the call statistics section at two levels. FormatStatLine is tested alone on tables of
 * counts and totals, where each expected line is put together from a label, a bar and a tail.
 * WriteCallStatistics is then run through the fixture, and the plain and colour results are read
 * back after the write. The plain lines are compared as text, while the colour lines are checked
 * by rules, because the colours of the statistics lines are picked at random. The last cases cover
 * how titles are cut and how control characters in the date are blanked.
 */
#include <gtest/gtest.h>

#include <string>

#include "build/version.h"
#include "output/sections.h"
#include "testing/bulletin_test_fixture.h"

namespace orvanta::testing {
namespace {

// Builds the expected bar without calling the code under test. `shaded` must lie within 0 to 50,
// since a negative repeat count would turn into a huge size; the 50 has to match kBarWidth.
std::string Bar(int shaded) { return std::string(shaded, '\xB1') + std::string(50 - shaded, '-'); }

TEST(FormatStatLine, LaysOutTheBarPercentageAndCount) {
  // `shaded` is half the rounded percentage, rounded down and held at 50. 37 of 250 is 14.8, shown
  // as 15, and shades 7, because the eighth place needs 16. 99% shades 49, and 120% still shades
  // 50 while the tail shows the full figure.
  struct Case {
    std::int64_t count;
    std::int64_t total;
    int shaded;
    const char* tail;
  };
  const Case cases[] = {
      {37, 250, 7, " 15% (37)"},      // 14.8
      {250, 250, 50, " 100% (250)"},  // the total itself
      {3, 250, 0, " 1% (3)"},         // 1.2
      {300, 250, 50, " 120% (300)"},  // more than all calls
      {0, 250, 0, " 0% (0)"},
      {1, 8, 6, " 13% (1)"},  // exactly 12.5
      {1, 100, 0, " 1% (1)"},
      {2, 100, 1, " 2% (2)"},
      {99, 100, 49, " 99% (99)"},
      {100, 100, 50, " 100% (100)"},
      {5, 0, 0, " 0% (5)"},                     // an empty log
      {0, 0, 0, " 0% (0)"},                     //
      {40000, 1, 50, " 4000000% (40000)"},      // past 16 bits: in full
      {2147483647, 1, 50, " 214748364700% (2147483647)"},
  };
  for (const Case& c : cases) {
    const Str255 line = FormatStatLine("Local Calls    : ", c.count, c.total);
    EXPECT_EQ(line, "Local Calls    : " + Bar(c.shaded) + c.tail) << c.count << " of " << c.total;
  }
  // 17 characters of label, 50 of bar and 9 of tail, " 15% (37)".
  EXPECT_EQ(FormatStatLine("Local Calls    : ", 37, 250).size(), 76u);
}

// Sets only some counters. The 1200, 9600 and error correction counts are left out so that their
// lines disappear, and the downloads exceed the 250 calls so that one line passes 100%.
CallTally SomeCalls() {
  CallTally tally;
  tally.SinceDate = "12-01-26";
  tally.CallCount = 250;
  tally.Speed2400Count = 40;
  tally.Speed14400Count = 200;
  tally.LocalCount = 37;
  tally.DownloadCount = 300;
  tally.NewUserCount = 3;
  return tally;
}

TEST(WriteCallStatistics, WritesBannerTitleTheLinesWithCountsAndTwoBlanks) {
  BulletinFixture f;
  const CallTally tally = SomeCalls();
  f.Write([&](DisplayPair& out) { WriteCallStatistics(tally, "Velmor BBS", out); });

  const auto stat = [](const char* label, int shaded, const char* tail) {
    return std::string(label) + Bar(shaded) + tail;
  };
  // The order is that of kStatLines. 40 of 250 is 16% and shades 8; 3 of 250 is 1.2, shown as 1%,
  // too little to shade the first place, which needs 2%.
  const std::vector<std::string> expected = {
      " \xFA\xFA\xFA\xF6\xFA\xFA\xFA\xF6\xFA\xFA\xFA\xF6\xFA\xFA\xFA " + std::string(kProgramVersion) + " presents...",
      "                 USER STATISTICS for Velmor BBS since 12-01-26:",
      stat("Total Calls    : ", 50, " 100% (250)"),
      // -1200, -9600 and error correction have no calls, so no lines.
      stat("Calls at -2400 : ", 8, " 16% (40)"),
      stat("Calls at 14400-: ", 40, " 80% (200)"),
      stat("Local Calls    : ", 7, " 15% (37)"),
      stat("Used Ansi Graph: ", 0, " 0% (0)"),
      stat("Failed Password: ", 0, " 0% (0)"),
      stat("Changed Passwrd: ", 0, " 0% (0)"),
      stat("Read Bulletins : ", 0, " 0% (0)"),
      stat("Messages Online: ", 0, " 0% (0)"),
      stat("Mail Online    : ", 0, " 0% (0)"),
      stat("Requested Chat : ", 0, " 0% (0)"),
      stat("Left A Comment : ", 0, " 0% (0)"),
      stat("Downloaded     : ", 50, " 120% (300)"),
      stat("Uploaded       : ", 0, " 0% (0)"),
      stat("Used Door      : ", 0, " 0% (0)"),
      stat("Questionnaire  : ", 0, " 0% (0)"),
      stat("New Users      : ", 0, " 1% (3)"),
      "",
      "",
  };
  EXPECT_EQ(f.PlainLines(), expected);

  const auto colour = f.ColourLines();
  // Stops here on a mismatch, as the loop below uses one index for both lists.
  ASSERT_EQ(colour.size(), expected.size());
  EXPECT_EQ(SplitColourLine(colour[0]),
            (std::vector<ColourPiece>{{"\x1B[1;37;40m\x1B[1J", expected[0]}}));
  EXPECT_EQ(SplitColourLine(colour[1]), (std::vector<ColourPiece>{{kBrightYellow, expected[1]}}));
  std::string previous;
  // Skips the banner and title in front and the two blank lines at the end, which have no colour
  // pick of their own.
  for (std::size_t i = 2; i + 2 < colour.size(); ++i) {
    const auto pieces = SplitColourLine(colour[i]);
    ASSERT_EQ(pieces.size(), 1u) << i;
    EXPECT_TRUE(IsPickedColour(pieces[0].Code)) << i;
    // Holds for every random draw, because PickColor draws again until the pick differs from the
    // one before.
    EXPECT_NE(pieces[0].Code, previous) << i;
    EXPECT_EQ(pieces[0].Text, expected[i]) << i;
    previous = pieces[0].Code;
  }
  // The blank lines keep the colour of the last statistics line.
  EXPECT_EQ(colour[colour.size() - 2], previous);
  EXPECT_EQ(colour[colour.size() - 1], previous);
}

TEST(WriteCallStatistics, TitleTakesAnyNameAndDateAndIsCutAt255) {
  struct Case {
    std::string name;
    std::string since;
    std::string title;
  };
  // The text before the name takes 37 characters, so 218 of the 300 letters fit in 255, and "
  // since ", the date and the colon are lost.
  const std::string long_name(300, 'N');
  const Case cases[] = {
      {"Velmor BBS", "", "                 USER STATISTICS for Velmor BBS since :"},
      {long_name, "12-01-26", ("                 USER STATISTICS for " + long_name).substr(0, 255)},
  };
  for (const Case& c : cases) {
    BulletinFixture f;
    const Str255 bbs_name(c.name);
    CallTally tally;
    tally.SinceDate = std::string_view(c.since);
    f.Write([&](DisplayPair& out) { WriteCallStatistics(tally, bbs_name, out); });
    const auto lines = f.PlainLines();
    // An empty log: every line but the speeds and error correction, all 0%.
    ASSERT_EQ(lines.size(), 2u + 15u + 2u) << c.name.size();
    EXPECT_EQ(lines[1], c.title);
    EXPECT_EQ(lines[2], "Total Calls    : " + Bar(0) + " 0% (0)");
  }
}

// The date comes from the log that the host BBS writes from callers'
// input: its control characters reach both files as blanks. The BBS's name
// is the sysop's own and stays as written.
TEST(WriteCallStatistics, TheLogsDateCannotActOnAViewersTerminal) {
  const std::string head = "                 USER STATISTICS for ";
  // The NUL case gives its length explicitly, since a plain literal would end at the NUL. The DEL
  // literal is split before "12-01" because a hex escape would otherwise take in the digits after
  // it.
  const struct Case {
    const char* what;
    std::string name, since;
    std::string title;
  } cases[] = {
      {"escape sequence", "Velmor BBS", "\x1B[2J\x1B[5m", head + "Velmor BBS since  [2J [5m:"},
      {"line feed and back space", "Velmor BBS", "12\n01\b26", head + "Velmor BBS since 12 01 26:"},
      {"bell, tab and DEL", "Velmor BBS", "\a\t\x7F" "12-01", head + "Velmor BBS since    12-01:"},
      {"NUL and glyphs stay", "Velmor BBS", std::string("\0\xB1\xFF", 3),
       head + "Velmor BBS since " + std::string("\0\xB1\xFF", 3) + ":"},
      {"the BBS's name as written", "\x0E\x1B[1mVelmor\x7F", "12-01-26",
       head + "\x0E\x1B[1mVelmor\x7F since 12-01-26:"},
  };
  for (const Case& c : cases) {
    BulletinFixture f;
    const Str255 bbs_name(c.name);
    CallTally tally;
    tally.SinceDate = Str255(c.since);
    f.Write([&](DisplayPair& out) { WriteCallStatistics(tally, bbs_name, out); });
    const auto plain = f.PlainLines();
    const auto colour = f.ColourLines();
    ASSERT_EQ(plain.size(), 19u) << c.what;
    ASSERT_EQ(colour.size(), 19u) << c.what;
    EXPECT_EQ(plain[1], c.title) << c.what;
    // Compares the whole raw line, because in the last case the title itself contains an escape
    // sequence.
    EXPECT_EQ(colour[1], kBrightYellow + c.title) << c.what;
  }
}

}  // namespace
}  // namespace orvanta::testing
