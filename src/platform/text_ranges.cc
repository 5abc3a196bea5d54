#include "platform/text_ranges.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"

namespace orvanta {
namespace {

// A few lines' worth: a split is looked for from a place inside a line.
constexpr std::size_t kLookAhead = 4096;

// Where the first line after `from` starts, right behind the first CR at
// or after `from` and before `before`; kToTheEnd when there is none.
FileStatus NextLineStart(RangedFile& file, std::int64_t from, std::int64_t before, std::int64_t* start) {
  *start = TextRange::kToTheEnd;
  char chunk[kLookAhead];
  while (from < before) {
    std::size_t got = 0;
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kLookAhead, before - from));
    if (FileStatus err = file.ReadAt(from, chunk, want, &got); !err.ok()) return err;
    if (got == 0) return dos::kOk;
    if (const void* cr = std::memchr(chunk, '\r', got)) {
      *start = from + (static_cast<const char*>(cr) - chunk) + 1;
      return dos::kOk;
    }
    from += static_cast<std::int64_t>(got);
  }
  return dos::kOk;
}

// The part of a file from one place to another, read in order by place.
class RangeSource final : public SequentialFile {
 public:
  RangeSource(RangedFile& file, TextRange range) : file_(file), at_(range.Start), end_(range.End) {}

  FileStatus Read(char* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (end_ != TextRange::kToTheEnd) {
      if (at_ >= end_) return dos::kOk;
      n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), end_ - at_));
    }
    const FileStatus err = file_.ReadAt(at_, buffer, n, got);
    at_ += static_cast<std::int64_t>(*got);
    return err;
  }
  FileStatus Close() override { return dos::kOk; }

 private:
  RangedFile& file_;
  std::int64_t at_;
  std::int64_t end_;
};

}  // namespace

FileStatus SplitAtLineEnds(RangedFile& file, int most, std::int64_t least_bytes, std::vector<TextRange>* ranges) {
  *ranges = {TextRange{}};
  std::int64_t size = 0;
  if (FileStatus err = file.Size(&size); !err.ok()) return err;
  const std::int64_t parts = std::min<std::int64_t>(most, size / std::max<std::int64_t>(least_bytes, 1));
  if (parts < 2) return dos::kOk;

  std::int64_t start = 0;  // of the last part so far, behind the first line
  if (FileStatus err = NextLineStart(file, 0, size, &start); !err.ok()) return err;
  if (start == TextRange::kToTheEnd) return dos::kOk;
  const std::int64_t first_line = start;
  for (std::int64_t k = 1; k < parts; ++k) {
    const std::int64_t target = std::max(start, first_line + (size - first_line) * k / parts);
    const std::int64_t next_target = first_line + (size - first_line) * (k + 1) / parts;
    std::int64_t split = 0;
    if (FileStatus err = NextLineStart(file, target, next_target, &split); !err.ok()) return err;
    if (split == TextRange::kToTheEnd || split >= size) continue;
    ranges->back().End = split;
    ranges->push_back(TextRange{split, TextRange::kToTheEnd});
    start = split;
  }
  return dos::kOk;
}

std::unique_ptr<TextReader> RangeReader(RangedFile& file, TextRange range, std::size_t buffer_size) {
  return std::make_unique<TextReader>(std::make_unique<RangeSource>(file, range), buffer_size, range.Start != 0);
}

}  // namespace orvanta
