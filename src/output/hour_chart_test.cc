/*
 * Checks the 24-hour bar chart from its arithmetic up to its finished lines. The first tests pin
 * the 17 row thresholds and the label text as pure functions. The later ones fill a CallTally, run
 * WriteHourChart through a fixture, and compare the captured plain lines, in one test the coloured
 * ones too. A cell is expected to be filled when its hour's count is at least the row's threshold,
 * so a threshold of 0 fills even hours without calls.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "output/sections.h"
#include "testing/bulletin_test_fixture.h"

namespace orvanta::testing {
namespace {

TEST(ChartThresholds, SpreadTheLargestCountOverSeventeenRows) {
  using Row = std::array<std::int64_t, 17>;
  struct Case {
    std::int64_t largest;
    Row thresholds;
  };
  const Case cases[] = {
      {0, Row{}},
      {1, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {5, {0, 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5}},
      {17, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {100, {6, 12, 18, 24, 29, 35, 41, 47, 53, 59, 65, 71, 76, 82, 88, 94, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChartThresholds(c.largest), c.thresholds) << c.largest;
  // The whole-number form of the same rounding, for every largest count a
  // 16-bit counter can hold.
  for (std::int64_t largest = 0; largest <= 32767; ++largest) {
    const auto thresholds = ChartThresholds(largest);
    for (std::int64_t r = 1; r <= 17; ++r) {
      // Adding 17 before dividing by 34 rounds r * largest / 17 to the nearest whole number; 17 is
      // odd, so no exact half arises. For largest 5, row 2 gives (20 + 17) / 34 = 1 and row 1
      // gives (10 + 17) / 34 = 0. The assertion stops at the first mismatch instead of reporting
      // thousands.
      ASSERT_EQ(thresholds[r - 1], (2 * r * largest + 17) / 34) << largest << " row " << r;
    }
  }
}

TEST(FormatChartLabel, RightAlignsInFourAndLongerThresholdsTakeTheirWidth) {
  struct Case {
    std::int64_t threshold;
    const char* label;
  };
  // Four columns plus three spaces make seven, the width of the axis prefix "Time:  ". 10000 makes
  // the label eight wide, which pushes that row's cells one column right.
  const Case cases[] = {
      {0, "   0   "}, {5, "   5   "}, {94, "  94   "}, {9999, "9999   "}, {10000, "10000   "},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatChartLabel(c.threshold), c.label) << c.threshold;
}

// Builds the 72 columns after a label: three per hour, two filled bytes and a gap. Hours must be 0
// to 23; the replacement keeps the length, so trailing spaces stay part of the expected line.
std::string Cells(std::initializer_list<int> filled_hours) {
  std::string cells(72, ' ');
  for (int h : filled_hours) cells.replace(3 * h, 2, "\xDB\xDB");
  return cells;
}

TEST(WriteHourChart, DrawsTheWorkedExample) {
  BulletinFixture f;
  CallTally tally;
  // The title takes this number, while the scale comes from the busiest hour, 5. The hours here
  // add up to only 10, so the two are not tied together.
  tally.CallCount = 12;
  tally.HourCount[9] = 2;
  tally.HourCount[14] = 5;
  tally.HourCount[20] = 3;
  f.Write([&](DisplayPair& out) { WriteHourChart(tally, out); });

  std::vector<std::string> expected = {"CONCENTRATION OF 12 CALLS DURING 24 HOURS:", ""};
  const char* labels[17] = {"   5   ", "   5   ", "   4   ", "   4   ", "   4   ", "   4   ",
                            "   3   ", "   3   ", "   3   ", "   2   ", "   2   ", "   2   ",
                            "   1   ", "   1   ", "   1   ", "   1   ", "   0   "};
  for (int i = 0; i < 17; ++i) {
    const int row = 17 - i;
    // Rows are drawn from 17 down. With largest 5, row 12 has threshold 4 and row 11 has 3, where
    // hour 20 joins; row 8 has 2, where hour 9 joins; row 1 rounds to 0 and fills all hours.
    std::string cells = row >= 12  ? Cells({14})
                        : row >= 9 ? Cells({14, 20})
                        : row >= 2 ? Cells({9, 14, 20})
                                   : std::string(Cells({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                        17, 18, 19, 20, 21, 22, 23}));
    expected.push_back(labels[i] + cells);
  }
  expected.push_back("Time:  00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23");
  for (int i = 0; i < 6; ++i) expected.push_back("");
  const auto plain = f.PlainLines();
  EXPECT_EQ(plain, expected);
  EXPECT_EQ(plain[2], "   5   " + std::string(14 * 3, ' ') + "\xDB\xDB " + std::string(9 * 3, ' '));
  // Seven label columns plus 72 cell columns; the axis line is one shorter because nothing follows
  // its 23.
  EXPECT_EQ(plain[2].size(), 79u);
  EXPECT_EQ(plain[19].size(), 78u);

  // Title and its blank in bright yellow; each row's label and cells in two
  // picked colours; the axis and the blanks after it in the label colour.
  const auto colour = f.ColourLines();
  ASSERT_EQ(colour.size(), expected.size());
  EXPECT_EQ(colour[0], kBrightYellow + expected[0]);
  EXPECT_EQ(colour[1], kBrightYellow);
  // The two colours are not fixed values, so they are read from the top row and every other row
  // must then repeat them.
  const auto first_row = SplitColourLine(colour[2]);
  ASSERT_EQ(first_row.size(), 2u);
  const std::string label_colour = first_row[0].Code;
  const std::string bar_colour = first_row[1].Code;
  EXPECT_TRUE(IsPickedColour(label_colour));
  EXPECT_TRUE(IsPickedColour(bar_colour));
  EXPECT_NE(label_colour, bar_colour);
  for (int i = 0; i < 17; ++i) {
    const std::string row = expected[2 + i];
    EXPECT_EQ(colour[2 + i], label_colour + row.substr(0, 7) + bar_colour + row.substr(7)) << i;
  }
  EXPECT_EQ(colour[19], label_colour + expected[19]);
  for (int i = 20; i < 26; ++i) EXPECT_EQ(colour[i], label_colour) << i;
}

TEST(WriteHourChart, EdgesOfTheCounts) {
  struct Case {
    const char* name;
    std::array<std::int32_t, 24> hours;
    // These point into the strings built below, which must stay alive and unchanged while the
    // cases are used.
    const char* top_row;     // row 17
    const char* bottom_row;  // row 1
  };
  const std::string all = Cells({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
  std::array<std::int32_t, 24> one_call{};
  one_call[3] = 1;
  std::array<std::int32_t, 24> busy{};
  // Row 16 has threshold 18824, so 19000 misses only the top row, at 20000. Row 1 is 20000 / 17,
  // rounded to 1176.
  busy[23] = 20000;
  busy[0] = 19000;
  const std::string no_calls_row = "   0   " + all;
  const std::string one_top = "   1   " + Cells({3});
  const std::string busy_top = "20000   " + Cells({23});
  const std::string busy_bottom = "1176   " + Cells({0, 23});
  const Case cases[] = {
      {"no calls", {}, no_calls_row.c_str(), no_calls_row.c_str()},
      {"one call", one_call, one_top.c_str(), no_calls_row.c_str()},
      {"five-digit thresholds", busy, busy_top.c_str(), busy_bottom.c_str()},
  };
  for (const Case& c : cases) {
    BulletinFixture f;
    CallTally tally;
    tally.HourCount = c.hours;
    f.Write([&](DisplayPair& out) { WriteHourChart(tally, out); });
    const auto plain = f.PlainLines();
    ASSERT_EQ(plain.size(), 26u) << c.name;
    EXPECT_EQ(plain[2], c.top_row) << c.name;
    EXPECT_EQ(plain[18], c.bottom_row) << c.name;
  }
}

TEST(WriteHourChart, OneCallFillsRowsOneToEightEverywhere) {
  BulletinFixture f;
  CallTally tally;
  tally.HourCount[3] = 1;
  f.Write([&](DisplayPair& out) { WriteHourChart(tally, out); });
  const auto plain = f.PlainLines();
  for (int row = 1; row <= 17; ++row) {
    // Two heading lines come first, so row 17 is at index 2 and row 1 at index 18.
    const std::string& line = plain[2 + 17 - row];
    EXPECT_EQ(line.substr(0, 7), row <= 8 ? "   0   " : "   1   ") << row;
    EXPECT_EQ(line.substr(7, 3), row <= 8 ? "\xDB\xDB " : "   ") << row;  // hour 0 had no call
    // Hour 3 starts 9 columns into the cells, and its count of 1 meets both thresholds that occur,
    // 0 and 1.
    EXPECT_EQ(line.substr(7 + 9, 3), "\xDB\xDB ") << row;
  }
}

}  // namespace
}  // namespace orvanta::testing
