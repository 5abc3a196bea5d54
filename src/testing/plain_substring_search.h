#ifndef ORVANTA_TESTING_PLAIN_SUBSTRING_SEARCH_H_
#define ORVANTA_TESTING_PLAIN_SUBSTRING_SEARCH_H_

// The substring set's searches read straight, each substring looked for
// on its own with nothing done for speed: what the tests and the fuzzer
// hold every way of marking against, for any set of substrings.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input/substring_set.h"
#include "testing/substring_set_markings.h"

namespace orvanta::testing {

/// Bit k for each of the first 32 `needles` that `line` holds; an empty
/// one is never held.
inline std::uint32_t PlainFind(std::span<const std::string_view> needles, std::string_view line) {
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k < std::min(needles.size(), SubstringSet::kMaxNeedles); ++k) {
    if (!needles[k].empty() && line.find(needles[k]) != std::string_view::npos) bits |= 1u << k;
  }
  return bits;
}

/// Where the `stop` substring (one bit, or none) first stands in a line
/// whose substrings are `found`, or SubstringSet::kNotFound.
inline std::size_t PlainStopAt(std::span<const std::string_view> needles, std::string_view line,
                               std::uint32_t found, std::uint32_t stop) {
  if ((found & stop) == 0) return SubstringSet::kNotFound;
  return line.find(needles[static_cast<std::size_t>(std::countr_zero(stop))]);
}

/// One line as FindInLines hands it over.
struct FoundLine {
  std::string_view Text;
  std::uint32_t Found;
  std::size_t StopAt;
  bool operator==(const FoundLine&) const = default;
};

/// The lines of `text` as the text reader gives them, each cut to `limit`
/// characters, with what they hold; a line never holds a CR.
inline std::vector<FoundLine> PlainFindInLines(std::span<const std::string_view> needles, std::string_view text,
                                               std::size_t limit, std::uint32_t stop) {
  std::uint32_t holding_cr = 0;
  for (std::size_t k = 0; k < std::min(needles.size(), SubstringSet::kMaxNeedles); ++k) {
    if (needles[k].find('\r') != std::string_view::npos) holding_cr |= 1u << k;
  }
  std::vector<FoundLine> lines;
  for (std::string_view rest = text; rest.find('\r') != std::string_view::npos;) {
    const std::string_view line = rest.substr(0, std::min(rest.find('\r'), limit));
    const std::uint32_t found = PlainFind(needles, line) & ~holding_cr;
    lines.push_back({line, found, PlainStopAt(needles, line, found, stop)});
    rest.remove_prefix(rest.find('\r') + 1);
    if (!rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
  }
  return lines;
}

/// Bytes as a C string literal would write them, for messages.
inline std::string Shown(std::string_view bytes) {
  std::string shown = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      shown += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown + "\"";
}

/// The first difference between what the set of `needles` finds in
/// `text`, made with each way of marking that this machine runs, and what
/// the plain search finds; empty when there is none. Looked at:
/// FindInLines with `limit` and `stop` (one bit, or none), and
/// FindWithStop on each of those lines and on the whole text.
inline std::string DifferenceFromPlainSearch(std::span<const std::string_view> needles,
                                             const SubstringSet::Lines& lines, std::string_view text,
                                             std::size_t limit, std::uint32_t stop) {
  const std::vector<FoundLine> expected = PlainFindInLines(needles, text, limit, stop);
  const SubstringSet made(needles, lines);
  for (const Marking marking : MarkingsRun()) {
    const SubstringSet set = Remarked(made, marking);
    const std::string way = std::string(MarkingName(marking)) + ": ";
    std::vector<FoundLine> found;
    set.FindInLines(text, limit, stop, [&found](std::string_view line, std::uint32_t bits, std::size_t stop_at) {
      found.push_back({line, bits, stop_at});
    });
    if (found.size() != expected.size()) {
      return way + std::to_string(found.size()) + " lines, not " + std::to_string(expected.size());
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
      if (found[i] == expected[i]) continue;
      return way + "line " + std::to_string(i) + " " + Shown(found[i].Text) + ": found " +
             std::to_string(found[i].Found) + " stop at " + std::to_string(found[i].StopAt) + ", not " +
             Shown(expected[i].Text) + ": " + std::to_string(expected[i].Found) + " stop at " +
             std::to_string(expected[i].StopAt);
    }
    // One line at a time, as a line that runs past the reader's buffer is
    // searched; the whole text so, CR and all.
    std::vector<std::string_view> alone;
    for (const FoundLine& line : expected) alone.push_back(line.Text);
    alone.push_back(text);
    for (const std::string_view line : alone) {
      const std::size_t kUntouched = 0x5EED;
      std::size_t stop_at = kUntouched;
      const std::uint32_t bits = set.FindWithStop(line, stop, &stop_at);
      const std::uint32_t plain = PlainFind(needles, line);
      const std::size_t plain_stop_at = (plain & stop) != 0 ? PlainStopAt(needles, line, plain, stop) : kUntouched;
      if (bits == plain && stop_at == plain_stop_at) continue;
      return way + "alone " + Shown(line) + ": found " + std::to_string(bits) + " stop at " +
             std::to_string(stop_at) + ", not " + std::to_string(plain) + " stop at " + std::to_string(plain_stop_at);
    }
  }
  return {};
}

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTING_PLAIN_SUBSTRING_SEARCH_H_
