// The search of one line, and the marking of a text's last bytes.
#include "input/substring_set.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "input/substring_set_walk.h"

namespace orvanta {

// The first window of the last bytes of a text, copied where the two
// bytes behind it can be read: zeros stand in for those past the text,
// and the comparison of a whole substring turns away whatever would run
// past it. MarkWindows hands 1 to kWindow + 1 bytes; the copy is held to
// the window and the two behind it whatever it is handed.
SubstringSet::Marks SubstringSet::MarkTail(const char* p, std::size_t left) const {
  char window[kWindow + 2] = {};
  std::memcpy(window, p, std::min(left, sizeof window));
  Marks marks;
  mark_(*this, window, 1, &marks);
  if (left < kWindow) {
    const std::uint64_t inside = (std::uint64_t{1} << left) - 1;
    marks.Anchors &= inside;
    marks.LineEnds &= inside;
  }
  return marks;
}

std::uint32_t SubstringSet::Find(std::string_view line, std::uint32_t stop, std::size_t* stop_at) const {
  std::uint32_t found = 0;
  Marks batch[kBatch];
  for (std::size_t window = 0, in_batch = 0, batch_size = 0; window < line.size(); window += kWindow, ++in_batch) {
    if (in_batch == batch_size) {
      batch_size = MarkWindows(line.data() + window, line.size() - window, batch);
      in_batch = 0;
    }
    for (std::uint64_t anchors = batch[in_batch].Anchors; anchors != 0; anchors &= anchors - 1) {
      const std::size_t at = window + static_cast<std::size_t>(std::countr_zero(anchors));
      if (FindAnchoredAt(line, at, stop, &found, stop_at)) return found;
    }
  }
  return found;
}

// Adds to `*found` each substring not found yet that stands with its
// anchor at `at` of `line`; true, with its place in `*stop_at`, when
// one of them is the `stop` substring.
bool SubstringSet::FindAnchoredAt(std::string_view line, std::size_t at, std::uint32_t stop, std::uint32_t* found,
                                  std::size_t* stop_at) const {
  const char* p = line.data();
  const std::size_t n = line.size();
  for (std::uint32_t candidates = AnchoredAt(p, n, at) & ~*found; candidates != 0; candidates &= candidates - 1) {
    const int k = std::countr_zero(candidates);
    const Needle& needle = needles_[static_cast<std::size_t>(k)];
    if (at < needle.AnchorOffset) continue;
    const std::size_t start = at - needle.AnchorOffset;
    if (!needle.At(p + start, n - start)) continue;
    *found |= 1u << k;
    if ((stop >> k) & 1u) {
      *stop_at = start;
      return true;
    }
  }
  return false;
}

std::uint32_t SubstringSet::FindWithStop(std::string_view line, std::uint32_t stop, std::size_t* stop_at) const {
  // A pass that found none of the stop substrings went through the line.
  const std::uint32_t found = Find(line, stop, stop_at);
  return (found & stop) != 0 ? Find(line) : found;
}

}  // namespace orvanta
