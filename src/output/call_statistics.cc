#include <cstdint>

#include "output/bulletin_layout.h"
#include "output/display_pair.h"
#include "output/sections.h"
#include "console/version.h"

namespace orvanta {
namespace {

constexpr std::size_t kBarWidth = 50;

void WriteBanner(DisplayWriter& out) {
  // Bright white on black, and the caller's screen cleared first.
  const ColorCode banner{Str255(kEscPrefix) + "1;37;40m" + kEscPrefix + "1J"};
  out.EmitLine(banner, Str255(" \xFA\xFA\xFA\xF6\xFA\xFA\xFA\xF6\xFA\xFA\xFA\xF6\xFA\xFA\xFA ") +
                           kProgramVersion + " presents...");
}

}  // namespace

Str255 FormatStatLine(std::string_view label, std::int64_t count, std::int64_t total) {
  const std::int64_t percent = Percentage(count, total);
  Str255 line(label);
  for (std::size_t k = 1; k <= kBarWidth; ++k) {
    line += percent >= static_cast<std::int64_t>(2 * k) ? '\xB1' : '-';
  }
  return line + " " + Decimal(percent).view() + "% (" + Decimal(count).view() + ")";
}

void WriteCallStatistics(const CallTally& tally, std::string_view bbs_name, DisplayWriter& out) {
  WriteBanner(out);
  ColorCode color = TitleColor();
  // The BBS's name is the sysop's own and stays as written; the date comes
  // from the log.
  out.EmitLine(color, Str255("                 USER STATISTICS for ") + bbs_name + " since " +
                          BlankControls(tally.SinceDate).view() + ":");
  for (const TallyCounter& counter : kTallyCounters) {
    const std::int32_t count = tally.*counter.Member;
    if (counter.OnlyWhenAboveZero && count <= 0) continue;
    const Str255 line = FormatStatLine(counter.Label, count, tally.CallCount);
    color = out.PickColor();
    out.EmitLine(color, line);
  }
  out.EmitLine(color, "");
  out.EmitLine(color, "");
}

}  // namespace orvanta
