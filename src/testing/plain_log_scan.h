#ifndef ORVANTA_TESTING_PLAIN_LOG_SCAN_H_
#define ORVANTA_TESTING_PLAIN_LOG_SCAN_H_

// The callers log's rules read straight, one line and one substring at a
// time, with nothing done for speed: what the tests and the fuzzer hold
// the real scan against.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/callers_log.h"

namespace orvanta::testing {

/// The log's lines as the text reader must give them: up to the first
/// 0x1A, split at each CR with an LF right behind it dropped, each cut to
/// 255 characters; the text after the last CR is a line when it is not
/// empty.
inline std::vector<std::string_view> PlainLogLines(std::string_view log) {
  log = log.substr(0, log.find('\x1A'));
  std::vector<std::string_view> lines;
  while (!log.empty()) {
    const std::size_t cr = log.find('\r');
    lines.push_back(log.substr(0, std::min<std::size_t>(cr, 255)));
    if (cr == std::string_view::npos) break;
    log.remove_prefix(cr + 1);
    if (!log.empty() && log.front() == '\n') log.remove_prefix(1);
  }
  return lines;
}

/// The field number rule: blanks, a sign, then decimal digits or "$" and
/// hex digits to the end of the field; anything else reads 0.
inline std::int32_t PlainFieldNumber(std::string_view line, std::size_t from, std::size_t width) {
  std::string field(from < line.size() ? line.substr(from, width) : std::string_view());
  std::size_t i = field.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  int sign = 1;
  if (field[i] == '+' || field[i] == '-') sign = field[i++] == '-' ? -1 : 1;
  int base = 10;
  if (i < field.size() && field[i] == '$') base = 16, ++i;
  if (i == field.size()) return 0;
  const std::string digits = base == 10 ? "0123456789" : "0123456789ABCDEFabcdef";
  std::int32_t value = 0;
  for (; i < field.size(); ++i) {
    const std::size_t d = digits.find(field[i]);
    if (d == std::string::npos) return 0;
    value = value * base + static_cast<std::int32_t>(d < 16 ? d : d - 6);
  }
  return sign * value;
}

/// Raises `counter` once for each of its substrings that `line` holds.
inline void RaiseIfFound(CallTally& tally, const TallyCounter& counter, std::string_view line) {
  for (std::string_view substring : counter.Substrings) {
    if (!substring.empty()) tally.*counter.Member += line.find(substring) != std::string_view::npos;
  }
}

/// The tally that a scan of `log` must end with.
inline CallTally PlainLogScan(std::string_view log) {
  CallTally tally;
  const std::vector<std::string_view> lines = PlainLogLines(log);
  if (!lines.empty()) tally.SinceDate = Str255(lines[0].substr(std::min<std::size_t>(48, lines[0].size()), 8));
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::string_view line = lines[n];
    const std::size_t p = line.find("called at");
    const CountedIn kind = p == std::string_view::npos ? CountedIn::kActivities : CountedIn::kCalls;
    for (const TallyCounter& counter : kTallyCounters) {
      if (counter.In == kind) RaiseIfFound(tally, counter, line);
    }
    if (kind == CountedIn::kActivities) continue;
    ++tally.CallCount;
    const std::int32_t hour = PlainFieldNumber(line, p + 10, 2);
    if (hour >= 0 && hour <= 23) ++tally.HourCount[static_cast<std::size_t>(hour)];
    if (PlainFieldNumber(line, p + 46, 5) > 14400) ++tally.Speed14400Count;
  }
  if (tally.Speed14400Count > 0) {
    tally.Speed2400Count += tally.Speed1200Count;
    tally.Speed1200Count = 0;
  }
  return tally;
}

/// Every field of a tally by name, for showing where two tallies part.
inline std::string TallyText(const CallTally& tally) {
  std::string text = "SinceDate=\"" + tally.SinceDate.str() + "\"";
  for (const TallyCounter& counter : kTallyCounters) {
    text += " " + std::string(counter.Name) + "=" + std::to_string(tally.*counter.Member);
  }
  text += " hours";
  for (std::int32_t h : tally.HourCount) text += " " + std::to_string(h);
  return text;
}

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTING_PLAIN_LOG_SCAN_H_
