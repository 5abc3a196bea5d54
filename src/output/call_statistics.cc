#include <array>
#include <cstdint>

#include "output/bulletin_layout.h"
#include "output/display_pair.h"
#include "output/sections.h"
#include "console/version.h"

namespace orvanta {
namespace {

constexpr std::size_t kBarWidth = 50;

struct StatLine {
  std::string_view Label;
  std::int32_t CallTally::*Count;
  bool OnlyWhenAboveZero;
};

// The lines in the order the bulletin shows them. The speed and error
// correction lines say nothing for a BBS whose callers never used them.
constexpr std::array<StatLine, 20> kStatLines{{
    {"Total Calls    : ", &CallTally::CallCount, false},
    {"Calls at -1200 : ", &CallTally::Speed1200Count, true},
    {"Calls at -2400 : ", &CallTally::Speed2400Count, true},
    {"Calls at -9600 : ", &CallTally::Speed9600Count, true},
    {"Calls at 14400-: ", &CallTally::Speed14400Count, true},
    {"Error Correctiv: ", &CallTally::ErrorCorrectionCount, true},
    {"Local Calls    : ", &CallTally::LocalCount, false},
    {"Used Ansi Graph: ", &CallTally::AnsiCount, false},
    {"Failed Password: ", &CallTally::BadPasswordCount, false},
    {"Changed Passwrd: ", &CallTally::PasswordChangeCount, false},
    {"Read Bulletins : ", &CallTally::BulletinCount, false},
    {"Messages Online: ", &CallTally::PublicMessageCount, false},
    {"Mail Online    : ", &CallTally::MailCount, false},
    {"Requested Chat : ", &CallTally::ChatRequestCount, false},
    {"Left A Comment : ", &CallTally::CommentCount, false},
    {"Downloaded     : ", &CallTally::DownloadCount, false},
    {"Uploaded       : ", &CallTally::UploadCount, false},
    {"Used Door      : ", &CallTally::DoorCount, false},
    {"Questionnaire  : ", &CallTally::QuestionnaireCount, false},
    {"New Users      : ", &CallTally::NewUserCount, false},
}};

void WriteBanner(DisplayPair& out) {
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

void WriteCallStatistics(const CallTally& tally, std::string_view bbs_name, DisplayPair& out) {
  WriteBanner(out);
  ColorCode color = TitleColor();
  out.EmitLine(color, Str255("                 USER STATISTICS for ") + bbs_name + " since " +
                          tally.SinceDate.view() + ":");
  for (const StatLine& stat : kStatLines) {
    const std::int32_t count = tally.*stat.Count;
    if (stat.OnlyWhenAboveZero && count <= 0) continue;
    const Str255 line = FormatStatLine(stat.Label, count, tally.CallCount);
    color = out.PickColor();
    out.EmitLine(color, line);
  }
  out.EmitLine(color, "");
  out.EmitLine(color, "");
}

}  // namespace orvanta
