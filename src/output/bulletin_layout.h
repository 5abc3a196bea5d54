#ifndef ORVANTA_OUTPUT_BULLETIN_LAYOUT_H_
#define ORVANTA_OUTPUT_BULLETIN_LAYOUT_H_

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "platform/short_string.h"

namespace orvanta {

/// What the sections of the bulletin share: the rounding of every number
/// they compute, and the indent and rule of the tables.

// Every target shows the same numbers only while each operation is
// rounded to double; a build that keeps intermediates wider (the x87 unit)
// rounds some halfway quotients the other way.
static_assert(FLT_EVAL_METHOD == 0, "build with double arithmetic (on 32-bit x86: -msse2 -mfpmath=sse)");

/// The nearest whole number, halves away from zero. The result is kept in
/// 64 bits, so a value too large for the field it belongs to is shown in
/// full rather than wrapped.
inline std::int64_t RoundHalfAway(double value) { return std::llround(value); }

/// `count` as a whole percentage of `total`: the quotient first, then times
/// 100, in floating point. Nothing to divide by gives 0.
inline std::int64_t Percentage(std::int64_t count, std::int64_t total) {
  if (total == 0) return 0;
  return RoundHalfAway(static_cast<double>(count) / static_cast<double>(total) * 100.0);
}

/// The left margin of the activity rates and the TOP 15 tables.
inline constexpr std::string_view kIndent = "              ";

/// The indent and 41 "═" under a table's title, 55 characters in all.
inline constexpr std::string_view kRuleLine =
    "              "
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD";

/// Text that callers or the host BBS wrote (a user name, the log's date) as
/// the bulletin shows it: every control character (0x01 to 0x1F) and DEL
/// (0x7F) becomes a blank, so that it cannot clear a viewer's screen, start
/// an escape sequence, end or overwrite a line or cut the file short for
/// TYPE, and the line keeps its width. NUL, which terminals skip and a DOS
/// screen shows as a blank, and the glyphs 0x80 to 0xFF stay.
inline Str255 BlankControls(std::string_view text) {
  Str255 shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown += (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F ? ' ' : c;
  }
  return shown;
}

/// Whether each of a section's `words` names, by its `word_key`, exactly one
/// entry of the input's `table` (by the entry's `table_key`), and no two
/// words name the same entry: then each entry has its words once.
template <typename Words, typename WordKey, typename Table, typename TableKey>
constexpr bool NamesEachOnce(const Words& words, WordKey word_key, const Table& table, TableKey table_key) {
  for (std::size_t i = 0; i < std::size(words); ++i) {
    std::size_t named = 0;
    for (const auto& entry : table) named += entry.*table_key == words[i].*word_key;
    if (named != 1) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (words[j].*word_key == words[i].*word_key) return false;
    }
  }
  return true;
}

}  // namespace orvanta

#endif  // ORVANTA_OUTPUT_BULLETIN_LAYOUT_H_
