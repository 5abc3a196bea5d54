#include <array>
#include <cstdint>

#include "output/bulletin_layout.h"
#include "output/display_pair.h"
#include "output/sections.h"
#include "run/run_state.h"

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
  for (const std::int32_t count : hour_count) cells += count >= threshold ? "\xDB\xDB " : "   ";
  return cells;
}

void WriteHourChart(RunState& state) {
  const CallTally& tally = state.tally;
  UseTitleColor(state);
  EmitLine(state, Str255("CONCENTRATION OF ") + Decimal(tally.CallCount).view() + " CALLS DURING 24 HOURS:");
  EmitLine(state, "");

  const auto thresholds = ChartThresholds(LargestHourCount(tally.HourCount));
  PickColor(state);
  const Str255 label_color = state.display.ColorCode;
  PickColor(state);
  const Str255 bar_color = state.display.ColorCode;

  for (int r = kRows; r >= 1; --r) {
    const std::int64_t threshold = thresholds[r - 1];
    state.display.ColorCode = label_color;
    EmitPart(state, FormatChartLabel(threshold));
    state.display.ColorCode = bar_color;
    EmitLine(state, FormatChartCells(tally.HourCount, threshold));
  }

  state.display.ColorCode = label_color;
  EmitLine(state, "Time:  00 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15 16 17 18 19 20 21 22 23");
  for (int i = 0; i < 6; ++i) EmitLine(state, "");
}

}  // namespace orvanta
