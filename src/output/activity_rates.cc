#include <array>
#include <cstdint>

#include "output/bulletin_layout.h"
#include "output/display_pair.h"
#include "output/sections.h"

namespace orvanta {
namespace {

constexpr std::size_t kLineWidth = 55;

struct TotalLine {
  std::string_view Label;
  std::size_t Position;
  std::int32_t UserTotals::*Value;
};

struct RateLine {
  std::string_view Label;
  std::size_t Position;
  std::int32_t UserTotals::*Dividend;
  std::int32_t UserTotals::*Divisor;
};

// Each position is that of the label's last dot, so the leader grows there
// and the number stays at the right end.
constexpr std::array<TotalLine, 5> kTotals{{
    {"              Active Users . ", 28, &UserTotals::UserCount},
    {"              Total Calls .. ", 28, &UserTotals::TotalCalls},
    {"              Total Messages . ", 30, &UserTotals::TotalMessages},
    {"              Total Uploads .. ", 30, &UserTotals::TotalUploadFiles},
    {"              Total Downloads . ", 31, &UserTotals::TotalDownloadFiles},
}};

constexpr std::array<RateLine, 3> kPerCall{{
    {"              Messages Per Call . ", 33, &UserTotals::TotalMessages, &UserTotals::TotalCalls},
    {"              Uploads Per Call .. ", 33, &UserTotals::TotalUploadFiles, &UserTotals::TotalCalls},
    {"              Downloads Per Call . ", 34, &UserTotals::TotalDownloadFiles, &UserTotals::TotalCalls},
}};

constexpr std::array<RateLine, 5> kPerUser{{
    {"              Average Calls Per User . ", 38, &UserTotals::TotalCalls, &UserTotals::UserCount},
    {"              Average Messages Per User . ", 41, &UserTotals::TotalMessages, &UserTotals::UserCount},
    {"              Average Uploads Per User .. ", 41, &UserTotals::TotalUploadFiles, &UserTotals::UserCount},
    {"              Average Downloads Per User . ", 42, &UserTotals::TotalDownloadFiles,
     &UserTotals::UserCount},
    {"              Average Upload/Download Ratio . ", 45, &UserTotals::TotalUploadFiles,
     &UserTotals::TotalDownloadFiles},
}};

// Dots go in at `position` until the line is 55 characters long. A line
// that is that long already still gets its one dot.
Str255 WithLeader(Str255 line, std::size_t position) {
  do {
    line.Insert(position - 1, '.');
  } while (line.size() < kLineWidth);
  return line;
}

// Hundredths with two decimal places: 150 is 1.50, 5 is 0.05, -5 is -0.05.
Str255 TwoPlaces(std::int64_t hundredths) {
  const std::int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
  Str255 digits = ZeroPadded(magnitude, 3);
  digits.Insert(digits.size() - 2, '.');
  return hundredths < 0 ? Str255("-") + digits.view() : digits;
}

// A line in a fresh colour, which the blank lines after it keep.
void WritePicked(DisplayWriter& out, ColorCode* color, std::string_view line) {
  *color = out.PickColor();
  out.EmitLine(*color, line);
}

}  // namespace

Str255 FormatTotalLine(std::string_view label, std::size_t position, std::int64_t value) {
  return WithLeader(Str255(label) + Decimal(value).view(), position);
}

Str255 FormatRateLine(std::string_view label, std::size_t position, std::int64_t dividend,
                      std::int64_t divisor) {
  // A rate in hundredths is the quotient times 100, rounded, as a
  // percentage is.
  return WithLeader(Str255(label) + TwoPlaces(Percentage(dividend, divisor)).view(), position);
}

void WriteActivityRates(const UserTotals& totals, DisplayWriter& out) {
  ColorCode color = TitleColor();
  out.EmitLine(color, "              ACTIVITY RATES OF EXISTING USERS");
  WritePicked(out, &color, kRuleLine);
  for (const TotalLine& line : kTotals) {
    WritePicked(out, &color, FormatTotalLine(line.Label, line.Position, totals.*line.Value));
  }
  out.EmitLine(color, "");
  for (const RateLine& line : kPerCall) {
    WritePicked(out, &color,
                FormatRateLine(line.Label, line.Position, totals.*line.Dividend, totals.*line.Divisor));
  }
  out.EmitLine(color, "");
  for (const RateLine& line : kPerUser) {
    WritePicked(out, &color,
                FormatRateLine(line.Label, line.Position, totals.*line.Dividend, totals.*line.Divisor));
  }
  for (int i = 0; i < 6; ++i) out.EmitLine(color, "");
}

}  // namespace orvanta
