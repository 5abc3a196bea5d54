/*
 * Checks the two lines that end the bulletin. The time line is first compared as text for several
 * run stamps; then both lines are written through the fixture, and their wording, the end of the
 * plain file and the colours are checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "build/version.h"
#include "output/sections.h"
#include "testing/bulletin_test_fixture.h"

namespace orvanta::testing {
namespace {

TEST(FormatTimeLine, TwoDigitsForAllButTheYearMonthFirst) {
  // The stamps are given as year, month, day, hour, minute, second, while the line puts the time
  // first and the year last.
  struct Case {
    RunStamp stamp;
    const char* line;
  };
  const Case cases[] = {
      {{2026, 3, 7, 9, 5, 3}, "Statistics updated at 09:05:03 on 03-07-2026."},
      {{2026, 1, 1, 0, 0, 0}, "Statistics updated at 00:00:00 on 01-01-2026."},
      {{1999, 12, 31, 23, 59, 59}, "Statistics updated at 23:59:59 on 12-31-1999."},
      {{94, 10, 10, 10, 10, 10}, "Statistics updated at 10:10:10 on 10-10-94."},  // the year as read
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTimeLine(c.stamp), c.line);
}

TEST(WriteClosingLines, CreditAndTimeEachInAFreshColour) {
  BulletinFixture f;
  const RunStamp stamp{2026, 12, 22, 9, 5, 3};
  f.Write([&](DisplayPair& out) { WriteClosingLines(stamp, out); });
  const std::vector<std::string> expected = {
      "All statistics by " + std::string(kProgramVersion) + " " + std::string(kMakerNotice) + ".",
      "Statistics updated at 09:05:03 on 12-22-2026.",
  };
  EXPECT_EQ(f.PlainLines(), expected);
  // Any byte after the final line end would fail this.
  EXPECT_EQ(f.File(f.kPlain).substr(f.File(f.kPlain).size() - 2), "\r\n") << "no end-of-file mark";
  const auto colour = f.ColourLines();
  ASSERT_EQ(colour.size(), 2u);
  const auto credit = SplitColourLine(colour[0]);
  const auto time = SplitColourLine(colour[1]);
  EXPECT_TRUE(IsPickedColour(credit[0].Code));
  EXPECT_TRUE(IsPickedColour(time[0].Code));
  // Cannot fail by chance: PickColor never returns the same pick twice running.
  EXPECT_NE(credit[0].Code, time[0].Code);
  EXPECT_EQ(time[0].Text, expected[1]);
}

}  // namespace
}  // namespace orvanta::testing
