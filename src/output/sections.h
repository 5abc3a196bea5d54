#ifndef ORVANTA_OUTPUT_SECTIONS_H_
#define ORVANTA_OUTPUT_SECTIONS_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "input/callers_log.h"
#include "input/rankings.h"
#include "input/user_file.h"
#include "output/display_pair.h"
#include "platform/short_string.h"

namespace orvanta {

/// The date and time read once at the start of the run, which the closing
/// lines show.
struct RunStamp {
  std::uint16_t Year = 0;
  std::uint16_t Month = 1;
  std::uint16_t Day = 1;
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
};

/// The bulletin's sections, in the order the run writes them, each from
/// the values it shows.
void WriteCallStatistics(const CallTally& tally, std::string_view bbs_name, DisplayWriter& out);
void WriteHourChart(const CallTally& tally, DisplayWriter& out);
void WriteActivityRates(const UserTotals& totals, DisplayWriter& out);
void WriteTopSections(const Rankings& rankings, DisplayWriter& out);
void WriteClosingLines(const RunStamp& stamp, DisplayWriter& out);

/// One line of the call statistics: the 17-character label, a bar of 50
/// characters (one "▒" for every two percent, "-" for the rest), then
/// " N% (count)".
Str255 FormatStatLine(std::string_view label, std::int64_t count, std::int64_t total);

/// The calls an hour needs to fill each of the chart's 17 rows, row 1 first.
std::array<std::int64_t, 17> ChartThresholds(std::int64_t largest);
/// One chart row, label and gap first, then the 24 hour cells.
Str255 FormatChartLabel(std::int64_t threshold);
Str255 FormatChartCells(const std::array<std::int32_t, 24>& hour_count, std::int64_t threshold);

/// An activity line: `label` and `value` with dots inserted at `position`
/// (counted from 1) until the line is 55 characters long.
Str255 FormatTotalLine(std::string_view label, std::size_t position, std::int64_t value);
/// As FormatTotalLine, with `dividend` / `divisor` shown in hundredths as
/// a number with two decimal places.
Str255 FormatRateLine(std::string_view label, std::size_t position, std::int64_t dividend,
                      std::int64_t divisor);

/// One TOP 15 line: the indent, "NN. ", the name and the value, with a dot
/// leader that brings the value to column 55 where there is room.
Str255 FormatRankLine(int rank, const RankEntry& entry);

/// "Statistics updated at HH:MM:SS on MM-DD-YYYY."
Str255 FormatTimeLine(const RunStamp& stamp);

}  // namespace orvanta

#endif  // ORVANTA_OUTPUT_SECTIONS_H_
