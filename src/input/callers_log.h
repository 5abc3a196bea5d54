#ifndef ORVANTA_INPUT_CALLERS_LOG_H_
#define ORVANTA_INPUT_CALLERS_LOG_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "platform/short_string.h"
#include "platform/text_reader.h"
#include "platform/workers.h"

namespace orvanta {

/// Where the callers log scan fails, as "Runtime error NNN at SSSS:OOOO."
/// shows it.
namespace site {
inline constexpr FailSite kLogRead{0x0003, 0x0064, "cannot read"};
inline constexpr FailSite kLogClose{0x0003, 0x01F0, "cannot close"};
}  // namespace site

/// What the callers log scan gathers. Every counter is 32-bit, so a log of
/// more than 32,767 calls counts them all.
struct CallTally {
  Str255 SinceDate;  // at most 8 characters
  std::array<std::int32_t, 24> HourCount{};
  std::int32_t CallCount = 0;
  std::int32_t Speed1200Count = 0;
  std::int32_t Speed2400Count = 0;
  std::int32_t Speed9600Count = 0;
  std::int32_t Speed14400Count = 0;
  std::int32_t ErrorCorrectionCount = 0;
  std::int32_t LocalCount = 0;
  std::int32_t AnsiCount = 0;
  std::int32_t BadPasswordCount = 0;
  std::int32_t PasswordChangeCount = 0;
  std::int32_t BulletinCount = 0;
  std::int32_t PublicMessageCount = 0;
  std::int32_t MailCount = 0;
  std::int32_t ChatRequestCount = 0;
  std::int32_t CommentCount = 0;
  std::int32_t DownloadCount = 0;
  std::int32_t UploadCount = 0;
  std::int32_t DoorCount = 0;
  std::int32_t QuestionnaireCount = 0;
  std::int32_t NewUserCount = 0;

  friend bool operator==(const CallTally&, const CallTally&) = default;
};

/// Where the log's lines are searched for a counter's substrings.
enum class CountedIn {
  kNeither,    // CallCount, which "called at" itself raises
  kCalls,      // the lines that hold "called at"
  kActivities  // every other line after the head
};

/// One of the tally's twenty counters: the member, its name, and the
/// substrings of the host BBS's own words (case and leading blanks
/// included) each of which raises it once in a line that holds it. The
/// speeds above 14400 raise Speed14400Count by their field as well. (Its
/// line in the call statistics is the output's.)
struct TallyCounter {
  std::int32_t CallTally::*Member;
  std::string_view Name;
  CountedIn In;
  std::array<std::string_view, 2> Substrings;  // the second is empty for most
};

/// The twenty counters.
inline constexpr std::array<TallyCounter, 20> kTallyCounters{{
    {&CallTally::CallCount, "CallCount", CountedIn::kNeither, {}},
    {&CallTally::Speed1200Count, "Speed1200Count", CountedIn::kCalls, {" 300 b", " 1200 b"}},
    {&CallTally::Speed2400Count, "Speed2400Count", CountedIn::kCalls, {" 2400 b"}},
    {&CallTally::Speed9600Count, "Speed9600Count", CountedIn::kCalls, {" 4800 b", " 9600 b"}},
    {&CallTally::Speed14400Count, "Speed14400Count", CountedIn::kCalls, {" 14400 b"}},
    {&CallTally::ErrorCorrectionCount, "ErrorCorrectionCount", CountedIn::kActivities, {"Error Correction"}},
    {&CallTally::LocalCount, "LocalCount", CountedIn::kCalls, {" LOCAL LOG"}},
    {&CallTally::AnsiCount, "AnsiCount", CountedIn::kActivities, {"ANSI"}},
    {&CallTally::BadPasswordCount, "BadPasswordCount", CountedIn::kActivities, {"Incorrect"}},
    {&CallTally::PasswordChangeCount, "PasswordChangeCount", CountedIn::kActivities, {"Changed pass"}},
    {&CallTally::BulletinCount, "BulletinCount", CountedIn::kActivities, {"Bullet"}},
    {&CallTally::PublicMessageCount, "PublicMessageCount", CountedIn::kActivities, {" Public"}},
    {&CallTally::MailCount, "MailCount", CountedIn::kActivities, {" Non-Pub", " Private"}},
    {&CallTally::ChatRequestCount, "ChatRequestCount", CountedIn::kActivities, {"Request"}},
    {&CallTally::CommentCount, "CommentCount", CountedIn::kActivities, {"Comment left"}},
    {&CallTally::DownloadCount, "DownloadCount", CountedIn::kActivities, {"Download"}},
    {&CallTally::UploadCount, "UploadCount", CountedIn::kActivities, {"Upload"}},
    {&CallTally::DoorCount, "DoorCount", CountedIn::kActivities, {"Executed"}},
    {&CallTally::QuestionnaireCount, "QuestionnaireCount", CountedIn::kActivities, {"question"}},
    {&CallTally::NewUserCount, "NewUserCount", CountedIn::kActivities, {"NEW USER"}},
}};

/// Reads `log` into `tally` and closes it; `log_path` is what the console
/// names it. Where `workers` has processors to spare and the log can be
/// read by place, its parts are read side by side, each by a reader and a
/// tally of its own, and added up in order: the tally, the screen and any
/// failure are those of one reader of the whole log.
void ScanCallersLog(std::unique_ptr<TextReader> log, std::string_view log_path, Console& console, Workers& workers,
                    CallTally* tally);
/// Adds the counters of `part`, the tally of a later part of a log, to
/// those of `*sum`, wrapping as the counting itself does, so that the sum
/// of the parts is the tally of the whole; the start date stays.
void AddTally(const CallTally& part, CallTally* sum);
/// As the first ScanCallersLog, by one reader.
void ScanCallersLog(std::unique_ptr<TextReader> log, std::string_view log_path, Console& console, CallTally* tally);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_CALLERS_LOG_H_
