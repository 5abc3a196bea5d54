/*
 * Checks the activity rates section both as a whole and through its two line formatters. The first
 * test writes a bulletin pair from known totals, compares the plain lines, then walks the coloured
 * lines to see where the colour changes and where it stays. The others call FormatTotalLine and
 * FormatRateLine directly for rounding, signs and the dot leader that brings a line to 55
 * characters.
 */
#include <gtest/gtest.h>

#include <string>

#include "output/sections.h"
#include "testing/bulletin_test_fixture.h"

namespace orvanta::testing {
namespace {

TEST(WriteActivityRates, WritesTheWorkedExample) {
  BulletinFixture f;
  // In member order: 987 calls, 234 messages, 68 uploads, 432 downloads, 250 users. Calls per user
  // is thus 987 / 250 = 3.948, shown as 3.95.
  const UserTotals totals{987, 234, 68, 432, 250};
  f.Write([&](DisplayPair& out) { WriteActivityRates(totals, out); });
  const std::vector<std::string> expected = {
      "              ACTIVITY RATES OF EXISTING USERS",
      "              \xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
      "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
      "              Active Users ........................ 250",
      "              Total Calls ......................... 987",
      "              Total Messages ...................... 234",
      "              Total Uploads ........................ 68",
      "              Total Downloads ..................... 432",
      "",
      "              Messages Per Call .................. 0.24",
      "              Uploads Per Call ................... 0.07",
      "              Downloads Per Call ................. 0.44",
      "",
      "              Average Calls Per User ............. 3.95",
      "              Average Messages Per User .......... 0.94",
      "              Average Uploads Per User ........... 0.27",
      "              Average Downloads Per User ......... 1.73",
      "              Average Upload/Download Ratio ...... 0.16",
      "", "", "", "", "", "",
  };
  EXPECT_EQ(f.PlainLines(), expected);

  const auto colour = f.ColourLines();
  ASSERT_EQ(colour.size(), expected.size());
  EXPECT_EQ(colour[0], kBrightYellow + expected[0]);
  std::string previous;
  for (std::size_t i = 1; i < colour.size(); ++i) {
    const auto pieces = SplitColourLine(colour[i]);
    // One piece means that the whole line has a single colour code.
    ASSERT_EQ(pieces.size(), 1u) << i;
    EXPECT_EQ(pieces[0].Text, expected[i]) << i;
    if (expected[i].empty()) {
      EXPECT_EQ(pieces[0].Code, previous) << "blank line " << i << " keeps the colour before it";
    } else {
      EXPECT_TRUE(IsPickedColour(pieces[0].Code)) << i;
      // A picked colour must differ from that of the line before, also across a blank line, which
      // carries the earlier code on.
      EXPECT_NE(pieces[0].Code, previous) << i;
    }
    previous = pieces[0].Code;
  }
}

TEST(FormatRateLine, RoundsAndPlacesTheDecimalPoint) {
  struct Case {
    std::int64_t dividend;
    std::int64_t divisor;
    const char* number;
  };
  // The quotient is rounded to whole hundredths, padded to three digits, then given its point: 234
  // / 987 becomes 24, "024", "0.24". The sign is put on last, so -5 hundredths is "-0.05".
  const Case cases[] = {
      {234, 987, "0.24"},    // 23.708 hundredths
      {1, 8, "0.13"},        // exactly 12.5 hundredths, away from zero
      {1234, 100, "12.34"},  // whole digits in full
      {1, 1000, "0.00"},     // below half a hundredth
      {3, 2, "1.50"},
      {5, 0, "0.00"},     // nothing to divide by
      {-1, 20, "-0.05"},  // negative sums: the sign before the usual layout
      {-3, 2, "-1.50"},
      {-1, 8, "-0.13"},
      {2147483647, 1, "2147483647.00"},  // past 32-bit hundredths: in full
  };
  for (const Case& c : cases) {
    const Str255 line = FormatRateLine("              Messages Per Call . ", 33, c.dividend, c.divisor);
    const std::string number = c.number;
    EXPECT_EQ(line.size(), 55u) << number;
    EXPECT_EQ(line.view().substr(55 - number.size()), number) << c.dividend << " / " << c.divisor;
    EXPECT_EQ(line.view().substr(0, 32), "              Messages Per Call ");
    // The leader starts at column 33, behind the 32 characters of label, and leaves one blank
    // before the number: "0.24" gets 55 - 32 - 4 - 1 = 18 dots.
    EXPECT_EQ(line.view().substr(32, 55 - 32 - number.size() - 1),
              std::string(55 - 32 - number.size() - 1, '.'))
        << number;
  }
}

TEST(FormatTotalLine, LeadsTheValueToColumn55) {
  const char* values[] = {"0", "250", "-17", "2147483647"};
  for (const std::string value : values) {
    // The label with its blank takes 27 characters and one more blank precedes the value, so "250"
    // gets 24 dots. A minus sign counts as part of the value and costs one dot.
    const std::string dots(55 - 27 - 1 - value.size(), '.');
    EXPECT_EQ(FormatTotalLine("              Active Users . ", 28, std::stoll(value)),
              "              Active Users " + dots + " " + value);
  }
}

TEST(FormatRateLine, ALineWithNoRoomLeftGetsOneDot) {
  // A ratio of 100000.00 makes the line 55 long before its leader.
  EXPECT_EQ(FormatRateLine("              Average Upload/Download Ratio . ", 45, 100000, 1),
            "              Average Upload/Download Ratio .. 100000.00");
  // The label is 46 characters and the number 10, so the line is at 56 before its leader.
  // WithLeader inserts before it tests the length, hence the second dot and a final length of 57.
  EXPECT_EQ(FormatRateLine("              Average Upload/Download Ratio . ", 45, 2000000, 1),
            "              Average Upload/Download Ratio .. 2000000.00");
}

}  // namespace
}  // namespace orvanta::testing
