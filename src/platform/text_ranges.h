#ifndef ORVANTA_PLATFORM_TEXT_RANGES_H_
#define ORVANTA_PLATFORM_TEXT_RANGES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/files.h"
#include "platform/text_reader.h"

namespace orvanta {

/// A part of a text file that a reader of its own can read beside the
/// others, from a line's start to the next part's: together, in order,
/// the parts read as one reader of the whole file reads it.
struct TextRange {
  static constexpr std::int64_t kToTheEnd = -1;

  /// The file's start, or the place right behind a CR.
  std::int64_t Start = 0;
  /// Right behind the CR of the part's last line; kToTheEnd for the last
  /// part, which goes on to wherever the file ends when it is read (a log
  /// that is written to meanwhile grows).
  std::int64_t End = kToTheEnd;

  friend bool operator==(const TextRange&, const TextRange&) = default;
};

/// Splits `file` into parts of about the same size, at most `most` and no
/// more than its size holds `least_bytes`, at line ends behind the first
/// line (which stays whole in the first part). A split that would fall inside a line
/// moves on to that line's end; one with no line end before the next is
/// left out. One part, the whole file, when it is too small to share.
FileStatus SplitAtLineEnds(RangedFile& file, int most, std::int64_t least_bytes, std::vector<TextRange>* ranges);

/// A reader of `range` of `file`, through a buffer of `buffer_size`
/// bytes: the lines that a reader of the whole file reads there. `file`
/// must outlive it; closing it leaves the file open.
std::unique_ptr<TextReader> RangeReader(RangedFile& file, TextRange range, std::size_t buffer_size);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_TEXT_RANGES_H_
