/*
 * Draws the calls-per-hour chart as 17 text rows between a title and an hour axis. The largest
 * hourly count sets one threshold per row, and an hour's cell is filled in each row whose
 * threshold its count reaches.
 */
#include <array>
#include <cstdint>

#include "output/bulletin_layout.h"
#include "output/display_pair.h"
#include "output/sections.h"

namespace orvanta {
namespace {

constexpr int kRows = 17;

std::int64_t LargestHourCount(const std::array<std::int32_t, 24>& hour_count) {
  std::int64_t largest = 0;
  for (const std::int32_t count : hour_count) {
    if (count > largest) largest = count;
  }
  return largest;
}

}  // namespace

std::array<std::int64_t, 17> ChartThresholds(std::int64_t largest) {
  std::array<std::int64_t, kRows> thresholds{};
  const double step = static_cast<double>(largest) / kRows;
  // With a largest count of 5, row 1 is 0.29 and becomes 0, row 2 is 0.59 and becomes 1, and row
  // 17 is 5 itself.
  for (int r = 1; r <= kRows; ++r) thresholds[r - 1] = RoundHalfAway(r * step);
  return thresholds;
}

Str255 FormatChartLabel(std::int64_t threshold) {
  const Str255 digits = Decimal(threshold);
  Str255 label;
  for (std::size_t i = digits.size(); i < 4; ++i) label += ' ';
  return label + digits.view() + "   ";
}

Str255 FormatChartCells(const std::array<std::int32_t, 24>& hour_count, std::int64_t threshold) {
  Str255 cells;
  // A count of 0 reaches a threshold of 0, so hours without calls are filled in such rows too.
  for (const std::int32_t count : hour_count) cells += count >= threshold ? "\xDB\xDB " : "   ";
  return cells;
}

void WriteHourChart(const CallTally& tally, DisplayWriter& out) {
  const ColorCode title = TitleColor();
  out.EmitLine(title, Str255("CONCENTRATION OF ") + Decimal(tally.CallCount).view() + " CALLS DURING 24 HOURS:");
  out.EmitLine(title, "");

  const auto thresholds = ChartThresholds(LargestHourCount(tally.HourCount));
  // Both colours are picked once, before the loop, so that all rows share them.
  const ColorCode label_color = out.PickColor();
  const ColorCode bar_color = out.PickColor();

  for (int r = kRows; r >= 1; --r) {
    const std::int64_t threshold = thresholds[r - 1];
    out.EmitPart(label_color, FormatChartLabel(threshold));
    out.EmitLine(bar_color, FormatChartCells(tally.HourCount, threshold));
  }

  out.EmitLine(label_color, "Time:  00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23");
  for (int i = 0; i < 6; ++i) out.EmitLine(label_color, "");
}

}  // namespace orvanta
