#include "output/bulletin_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "output/sections.h"

namespace orvanta::testing {
namespace {

// Where the exact quotient times 100 ends in .5, the double that the
// quotient and the product are each rounded to may lie a hair below it or
// above it, and the bulletin shows what that double rounds to. A build that
// kept the product in a wider register (the x87 unit's) rounds the exact
// .5 up instead, and its bulletin differs: the same table holds on every
// target.
TEST(HalfwayPoints, RoundTheQuotientAsADoubleOnEveryTarget) {
  struct Case {
    std::int64_t count;
    std::int64_t total;
    std::int64_t percent;  // also the rate, in hundredths
    const char* rate;
  };
  const Case cases[] = {
      // 14.499999999999998: below the half in double.
      {29, 200, 14, "0.14"},
      {57, 200, 28, "0.28"},
      {23, 40, 57, "0.57"},
      {201, 200, 100, "1.00"},
      {-29, 200, -14, "-0.14"},
      // The rates of a large board: 104547.49999999999 hundredths.
      {41819, 40, 104547, "1045.47"},
      {104353, 40, 260882, "2608.82"},
      // Exactly the half in double: away from zero.
      {1, 8, 13, "0.13"},
      {3, 8, 38, "0.38"},
      {1, 200, 1, "0.01"},
      {-1, 8, -13, "-0.13"},
      // 27.500000000000004: above the half in double.
      {11, 40, 28, "0.28"},
      {49, 40, 123, "1.23"},
  };
  for (const Case& c : cases) {
    const std::string of = std::to_string(c.count) + " of " + std::to_string(c.total);
    EXPECT_EQ(Percentage(c.count, c.total), c.percent) << of;
    const std::string shown = " " + std::to_string(c.percent) + "% (" + std::to_string(c.count) + ")";
    const Str255 stat = FormatStatLine("Uploaded       : ", c.count, c.total);
    EXPECT_EQ(stat.view().substr(17 + 50), shown) << of;
    const std::string rate = c.rate;
    const Str255 line = FormatRateLine("              Uploads Per Call .. ", 33, c.count, c.total);
    EXPECT_EQ(line.view().substr(line.size() - rate.size()), rate) << of;
  }
}

// A row's threshold, r times (largest / 17), is never a half exactly; the
// rows whose values come nearest to one, 8/17 and 9/17 of a call past a
// whole number, fall on either side of it.
TEST(HalfwayPoints, ChartThresholdsNearestTheHalf) {
  struct Case {
    std::int64_t largest;
    int row;
    std::int64_t threshold;
  };
  const Case cases[] = {
      {1, 8, 0},         // 0.4706
      {1, 9, 1},         // 0.5294
      {8, 1, 0},         // 0.4706
      {9, 1, 1},         // 0.5294
      {25, 1, 1},        // 1.4706
      {26, 1, 2},        // 1.5294
      {32767, 1, 1927},  // 1927.4706
      {32767, 16, 30840},  // 30839.5294
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChartThresholds(c.largest)[c.row - 1], c.threshold) << c.largest << " row " << c.row;
  }
}

}  // namespace
}  // namespace orvanta::testing
