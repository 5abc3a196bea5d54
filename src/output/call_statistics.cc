#include <array>
#include <cstdint>
#include <string_view>

#include "output/bulletin_layout.h"
#include "output/display_pair.h"
#include "output/sections.h"
#include "build/version.h"

namespace orvanta {
namespace {

constexpr std::size_t kBarWidth = 50;

// One counter's line in the call statistics.
struct StatLine {
  std::int32_t CallTally::*Member;
  std::string_view Label;
  // Shown only above 0, saying nothing for a BBS whose callers never used
  // it.
  bool OnlyWhenAboveZero;
};

// The lines, in the order the call statistics show them: one for each of
// the tally's counters.
constexpr std::array<StatLine, kTallyCounters.size()> kStatLines{{
    {&CallTally::CallCount, "Total Calls    : ", false},
    {&CallTally::Speed1200Count, "Calls at -1200 : ", true},
    {&CallTally::Speed2400Count, "Calls at -2400 : ", true},
    {&CallTally::Speed9600Count, "Calls at -9600 : ", true},
    {&CallTally::Speed14400Count, "Calls at 14400-: ", true},
    {&CallTally::ErrorCorrectionCount, "Error Correctiv: ", true},
    {&CallTally::LocalCount, "Local Calls    : ", false},
    {&CallTally::AnsiCount, "Used Ansi Graph: ", false},
    {&CallTally::BadPasswordCount, "Failed Password: ", false},
    {&CallTally::PasswordChangeCount, "Changed Passwrd: ", false},
    {&CallTally::BulletinCount, "Read Bulletins : ", false},
    {&CallTally::PublicMessageCount, "Messages Online: ", false},
    {&CallTally::MailCount, "Mail Online    : ", false},
    {&CallTally::ChatRequestCount, "Requested Chat : ", false},
    {&CallTally::CommentCount, "Left A Comment : ", false},
    {&CallTally::DownloadCount, "Downloaded     : ", false},
    {&CallTally::UploadCount, "Uploaded       : ", false},
    {&CallTally::DoorCount, "Used Door      : ", false},
    {&CallTally::QuestionnaireCount, "Questionnaire  : ", false},
    {&CallTally::NewUserCount, "New Users      : ", false},
}};

// Every counter of the tally has its line, and only one.
static_assert(NamesEachOnce(kStatLines, &StatLine::Member, kTallyCounters, &TallyCounter::Member));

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
    // Each cell stands for two percent: 15% shades 7 of the 50, 1% shades none, and 120% fills the
    // bar without lengthening it.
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
  for (const StatLine& stat : kStatLines) {
    const std::int32_t count = tally.*stat.Member;
    if (stat.OnlyWhenAboveZero && count <= 0) continue;
    const Str255 line = FormatStatLine(stat.Label, count, tally.CallCount);
    color = out.PickColor();
    out.EmitLine(color, line);
  }
  out.EmitLine(color, "");
  out.EmitLine(color, "");
}

}  // namespace orvanta
