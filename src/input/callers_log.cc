#include "input/callers_log.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input/substring_set.h"
#include "platform/dos_error.h"
#include "run/run_state.h"

namespace orvanta {
namespace {

// Bytes from the most to the least common, as counted in a callers log:
// blanks and the digits of times, dates and speeds everywhere, and the
// "b" of "baud" once a call, so that the speeds are anchored at " b". The
// search anchors each substring at its rarest byte.
constexpr std::string_view kLogBytes = " 0123456789eorgdlcnEaitIfLNsPAu#S:phDCBMOZRvwm.FTUWxYXVH-KGyJQqb";

// A substring of the host BBS's own words, case and leading blanks
// included, and the counter that a line holding it raises.
struct CountedSubstring {
  std::string_view Substring;
  std::int32_t CallTally::*Counter;
};

// What is looked for in a line that is not a call. Both mail substrings
// raise MailCount.
constexpr std::array<CountedSubstring, 15> kActivities = {{
    {"Error Correction", &CallTally::ErrorCorrectionCount},
    {"ANSI", &CallTally::AnsiCount},
    {"Incorrect", &CallTally::BadPasswordCount},
    {"Changed pass", &CallTally::PasswordChangeCount},
    {"Bullet", &CallTally::BulletinCount},
    {" Public", &CallTally::PublicMessageCount},
    {" Non-Pub", &CallTally::MailCount},
    {" Private", &CallTally::MailCount},
    {"Request", &CallTally::ChatRequestCount},
    {"Comment left", &CallTally::CommentCount},
    {"Download", &CallTally::DownloadCount},
    {"Upload", &CallTally::UploadCount},
    {"Executed", &CallTally::DoorCount},
    {"question", &CallTally::QuestionnaireCount},
    {"NEW USER", &CallTally::NewUserCount},
}};

// What is looked for in a call line; two speeds share each slow counter.
constexpr std::array<CountedSubstring, 7> kCallSubstrings = {{
    {" 300 b", &CallTally::Speed1200Count},
    {" 1200 b", &CallTally::Speed1200Count},
    {" 2400 b", &CallTally::Speed2400Count},
    {" 4800 b", &CallTally::Speed9600Count},
    {" 9600 b", &CallTally::Speed9600Count},
    {" 14400 b", &CallTally::Speed14400Count},
    {" LOCAL LOG", &CallTally::LocalCount},
}};

// One search for every line: "called at", which tells a call line, is
// bit 0, activity i bit i + 1 and call substring i bit i + 16. What a line
// is decides which of the bits count.
constexpr std::uint32_t kCallBit = 1;
constexpr int kFirstActivityBit = 1;
constexpr int kFirstCallSubstringBit = kFirstActivityBit + static_cast<int>(kActivities.size());
constexpr std::uint32_t kActivityBits = ((1u << kActivities.size()) - 1) << kFirstActivityBit;

constexpr auto kLogSubstringList = [] {
  std::array<std::string_view, kFirstCallSubstringBit + kCallSubstrings.size()> all{"called at"};
  for (std::size_t i = 0; i < kActivities.size(); ++i) all[kFirstActivityBit + i] = kActivities[i].Substring;
  for (std::size_t i = 0; i < kCallSubstrings.size(); ++i) {
    all[kFirstCallSubstringBit + i] = kCallSubstrings[i].Substring;
  }
  return all;
}();
static_assert(kLogSubstringList.size() <= SubstringSet::kMaxNeedles);
const SubstringSet kLogSearch(kLogSubstringList, kLogBytes);
const SubstringSet kPlainLogSearch(kLogSubstringList, kLogBytes, SubstringSet::Marking::kPlain);

// The hour and the speed stand at fixed distances from "called at".
constexpr std::size_t kHourOffset = 10;
constexpr std::size_t kHourWidth = 2;
constexpr std::size_t kSpeedOffset = 46;
constexpr std::size_t kSpeedWidth = 5;
constexpr std::int32_t kFastestNamedSpeed = 14400;

// Counters never overflow into undefined behaviour, however long the log.
void Raise(std::int32_t& counter, int times = 1) {
  counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + static_cast<std::uint32_t>(times));
}

int DigitValue(char c, int base) {
  int value = 36;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

/// The number held by `width` characters of `line` from `from` (0-based):
/// leading blanks, an optional sign, then decimal digits or "$" and hex
/// digits up to the field's end. Anything else, an empty field or a
/// trailing blank included, reads as 0.
std::int32_t FieldNumber(std::string_view line, std::size_t from, std::size_t width) {
  std::string_view field = from < line.size() ? line.substr(from, width) : std::string_view();
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  int base = 10;
  if (!field.empty() && field.front() == '$') {
    base = 16;
    field.remove_prefix(1);
  }
  if (field.empty()) return 0;
  std::int32_t value = 0;  // at most five characters: no overflow
  for (char c : field) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return 0;
    value = value * base + digit;
  }
  return negative ? -value : value;
}

// Raises the counter of each substring whose bit is set in `found`.
template <std::size_t N>
void RaiseFound(CallTally& tally, const std::array<CountedSubstring, N>& counted, std::uint32_t found) {
  for (std::uint32_t bits = found; bits != 0; bits &= bits - 1) {
    Raise(tally.*counted[static_cast<std::size_t>(std::countr_zero(bits))].Counter);
  }
}

// `found` as the line search gives it for the call line.
void CountCall(RunState& state, std::string_view line, std::uint32_t found, std::size_t called_at) {
  CallTally& tally = state.tally;
  Raise(tally.CallCount);
  ShowCallCounter(state.console, tally.CallCount);

  const std::int32_t hour = FieldNumber(line, called_at + kHourOffset, kHourWidth);
  if (hour >= 0 && hour < static_cast<std::int32_t>(tally.HourCount.size())) Raise(tally.HourCount[hour]);

  RaiseFound(tally, kCallSubstrings, found >> kFirstCallSubstringBit);
  if (FieldNumber(line, called_at + kSpeedOffset, kSpeedWidth) > kFastestNamedSpeed) {
    Raise(tally.Speed14400Count);
  }
}

// One line after the first, with all that the search found in the whole
// of it and the first place of "called at": a call, or a line of what a
// caller did.
void ClassifyLine(RunState& state, std::string_view line, std::uint32_t found, std::size_t called_at) {
  if ((found & kCallBit) != 0) {
    CountCall(state, line, found, called_at);
  } else {
    RaiseFound(state.tally, kActivities, (found & kActivityBits) >> kFirstActivityBit);
  }
}

// A line on its own, which ran on past the reader's buffer: the search
// that stops at "called at" gives its place, the whole search the rest.
void ClassifyLine(RunState& state, const SubstringSet& search, std::string_view line) {
  std::size_t called_at = 0;
  search.Find(line, kCallBit, &called_at);
  ClassifyLine(state, line, search.Find(line), called_at);
}

// With faster modems in the log, the slowest ones are counted with 2400.
void MergeSlowSpeeds(CallTally& tally) {
  if (tally.Speed14400Count <= 0) return;
  Raise(tally.Speed2400Count, tally.Speed1200Count);
  tally.Speed1200Count = 0;
}

// Reads the next line into a string or as a view.
template <typename Line>
void ReadLogLine(RunState& state, Line* line) {
  if (int err = state.callers_log->ReadLine(line); err != dos::kOk) FailRun(state.console, err, site::kLogRead);
}

// The lines that stand whole in the reader's buffer, looked through in one
// pass that finds their ends and the substrings together; false when the
// next line runs on past the buffer.
bool ClassifyWholeLines(RunState& state, const SubstringSet& search) {
  std::string_view lines;
  if (int err = state.callers_log->ReadWholeLines(&lines); err != dos::kOk) {
    FailRun(state.console, err, site::kLogRead);
  }
  search.FindInLines(lines, Str255::kCapacity, kCallBit,
                     [&state](std::string_view line, std::uint32_t found, std::size_t called_at) {
                       ClassifyLine(state, line, found, called_at);
                     });
  return !lines.empty();
}

bool LogAtEnd(RunState& state) {
  bool at_end = false;
  if (int err = state.callers_log->AtEnd(&at_end); err != dos::kOk) FailRun(state.console, err, site::kLogRead);
  return at_end;
}

}  // namespace

void ScanCallersLog(RunState& state, SubstringSet::Marking marking) {
  const SubstringSet& search = marking == SubstringSet::Marking::kPlain ? kPlainLogSearch : kLogSearch;
  state.tally = CallTally{};
  state.console.WriteLine({"\xFB  Processing ", state.LogPath, ".."});

  // The first line is the log's head: it gives the date the log starts
  // from, in characters 49 to 56, and is not counted.
  Str255 line;
  ReadLogLine(state, &line);
  state.tally.SinceDate = line.Substr(48, 8);

  std::string_view next;
  for (;;) {
    if (ClassifyWholeLines(state, search)) continue;
    if (LogAtEnd(state)) break;
    ReadLogLine(state, &next);
    ClassifyLine(state, search, next);
  }

  const int err = state.callers_log->Close();
  state.callers_log.reset();
  if (err != dos::kOk) FailRun(state.console, err, site::kLogClose);
  MergeSlowSpeeds(state.tally);
}

}  // namespace orvanta
