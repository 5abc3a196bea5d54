#ifndef ORVANTA_INPUT_SUBSTRING_SET_WALK_H_
#define ORVANTA_INPUT_SUBSTRING_SET_WALK_H_

// Of the search itself and its tests, through substring_set.h for the
// rest: the walk through many lines at once, which FindInLines makes for
// each caller, and the small steps that the marking and the search of one
// line share with it.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "input/substring_set.h"

namespace orvanta {

/// Of 64 bytes: bit j where an anchor may begin at byte j (a few false
/// marks allowed), and where byte j ends a line.
struct SubstringSet::Marks {
  std::uint64_t Anchors = 0;
  std::uint64_t LineEnds = 0;
};

/// What FindInLines goes through, and what it is asked.
struct SubstringSet::Text {
  const char* p;
  std::size_t n;
  std::size_t limit;
  std::uint32_t stop;
  std::uint32_t findable;  // the substrings that hold no CR
};

/// The line being looked through, handed from window to window.
struct SubstringSet::Line {
  const char* start;
  std::uint32_t found;
  // Where the latest substring found in it begins, until the `stop`
  // substring is found; from then on where that one begins.
  const char* stop_from;
};

namespace substring_set_walk {

/// The `Word` that the bytes at `p` hold, wherever it stands.
template <typename Word>
Word Load(const char* p) {
  Word value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

/// A pair's two bytes, the first in the low byte.
inline std::uint32_t PairKey(const char* at) {
  return static_cast<unsigned char>(at[0]) | std::uint32_t{static_cast<unsigned char>(at[1])} << 8;
}

/// A piece's three bytes, the first in the low byte.
inline std::uint32_t PieceKey(const char* at) {
  return PairKey(at) | std::uint32_t{static_cast<unsigned char>(at[2])} << 16;
}

}  // namespace substring_set_walk

inline bool SubstringSet::Needle::At(const char* start, std::size_t room) const {
  using substring_set_walk::Load;
  if (room >= 16) {  // the usual case: its first sixteen bytes in two words, at once
    const std::uint64_t differ = ((Load<std::uint64_t>(start) ^ Head[0]) & HeadMask[0]) |
                                 ((Load<std::uint64_t>(start + 8) ^ Head[1]) & HeadMask[1]);
    if (Size > 16) return differ == 0 && Size <= room && std::memcmp(start + 16, Bytes + 16, Size - 16) == 0;
    return differ == 0;
  }
  return Size <= room && std::memcmp(start, Bytes, Size) == 0;
}

inline const SubstringSet::StraightSlot& SubstringSet::StraightTable::At(std::uint32_t key) const {
  return Slots[(key * Multiplier) >> (32 - std::countr_zero(kSlots))];
}

/// Marks up to kBatch windows from `p`, of which `left` bytes may be
/// read, into `marks`; how many. A batch at a time, so that the marking
/// keeps its tables in registers. All but the last are marked where they
/// stand, as the two bytes behind each can be read; the last, with 1 to
/// kWindow + 1 bytes left, from a copy (MarkTail, which marks the first
/// window of the last `left` bytes of a text).
inline std::size_t SubstringSet::MarkWindows(const char* p, std::size_t left, Marks* marks) const {
  const std::size_t full = std::min(left >= kWindow + 2 ? (left - 2) / kWindow : 0, kBatch);
  if (full > 0) mark_(*this, p, full, marks);
  if (full == kBatch || full * kWindow >= left) return full;
  marks[full] = MarkTail(p + full * kWindow, left - full * kWindow);
  return full + 1;
}

/// The substrings that may stand with their anchor at `at` of the `n`
/// bytes at `p`; zeros stand in for the bytes behind the last.
inline std::uint32_t SubstringSet::AnchoredAt(const char* p, std::size_t n, std::size_t at) const {
  const auto second = at + 1 < n ? static_cast<unsigned char>(p[at + 1]) : 0;
  const auto third = at + 2 < n ? static_cast<unsigned char>(p[at + 2]) : 0;
  return by_first_[static_cast<unsigned char>(p[at])] & by_second_[second] & by_third_[third];
}

template <typename OnLine>
void SubstringSet::FindInLines(std::string_view text, std::size_t limit, std::uint32_t stop,
                               OnLine&& on_line) const {
  text = text.substr(0, text.rfind(kLineEnd) + 1);  // none: nothing
  const Text t{text.data(), text.size(), limit, stop, ~holding_line_end_};
  // The windows far from the text's ends, by number: all but the first
  // and those holding a place fewer than 17 bytes from the end.
  const std::size_t far_begin = 1;
  const std::size_t far_end = t.n > 16 ? (t.n - 17) / kWindow : 0;
  Line line{t.p, 0, t.p};
  Marks batch[kBatch];
  for (std::size_t window = 0; window * kWindow < t.n;) {
    const std::size_t batch_end = window + MarkWindows(t.p + window * kWindow, t.n - window * kWindow, batch);
    const std::size_t far_from = std::clamp(far_begin, window, batch_end);
    const std::size_t far_to = std::clamp(far_end, far_from, batch_end);
    line = WalkWindows<false>(t, line, t.p + window * kWindow, batch, far_from - window, on_line);
    line = WalkWindows<true>(t, line, t.p + far_from * kWindow, batch + (far_from - window), far_to - far_from,
                             on_line);
    line = WalkWindows<false>(t, line, t.p + far_to * kWindow, batch + (far_to - window), batch_end - far_to,
                              on_line);
    window = batch_end;
  }
}

/// Goes through the places of `count` windows from `window`, anchors and
/// line ends together, in the order they stand; the line that the last
/// runs into. Far from the text's ends (`kFar`), every place has 16 bytes
/// before it and 16 behind it, and a line starts at the text's first
/// window or behind a CR or an LF; the few windows near the ends are
/// walked with the tests that this spares. Out of line, so that the walk
/// keeps the line and its place in registers; `text` by value, so that no
/// line's call can be taken to change it.
template <bool kFar, typename OnLine>
SubstringSet::Line SubstringSet::WalkWindows(Text text, Line line, const char* window, const Marks* marks,
                                             std::size_t count, OnLine& on_line) const {
  for (const Marks* const end = marks + count; marks != end; ++marks, window += kWindow) {
    // Copied, as a line's call may write anywhere, the marks included.
    const std::uint64_t line_ends = marks->LineEnds;
    for (std::uint64_t events = marks->Anchors | line_ends; events != 0; events &= events - 1) {
      const int j = std::countr_zero(events);
      const char* const at = window + j;
      if ((line_ends >> j) & 1) {
        line = EndLine<kFar>(text, line, at, on_line);
      } else if (!FindStraight<kFar>(text, at, &line)) {
        FindAnchored(text, at, &line);
      }
    }
  }
  return line;
}

/// Hands the line that the CR at `at` ends to `on_line`; the line behind.
template <bool kFar, typename OnLine>
SubstringSet::Line SubstringSet::EndLine(const Text& text, const Line& line, const char* at, OnLine& on_line) const {
  // The straight pairs are not held to the limit: a line that runs past
  // it is looked through again, cut.
  const auto length = static_cast<std::size_t>(at - line.start);
  if (length <= text.limit) [[likely]] {
    on_line(std::string_view(line.start, length), line.found,
            (line.found & text.stop) != 0 ? static_cast<std::size_t>(line.stop_from - line.start) : kNotFound);
  } else {
    std::size_t stop_at = kNotFound;
    const std::uint32_t cut_found = FindWithStop(std::string_view(line.start, text.limit), text.stop, &stop_at);
    on_line(std::string_view(line.start, text.limit), cut_found, stop_at);
  }
  const char* start = at + 1;
  if ((kFar || start < text.p + text.n) && *start == '\n') ++start;
  return Line{start, 0, start};  // nothing found yet, and nothing kept through the line's call
}

/// Whether the anchor marked at `at` begins with a straight pair, which
/// then needs no other look; the substring it leads to goes into `*line`
/// if there.
// The usual place: a pair that leads straight to a substring. Its two
// words are read from where it would begin. A straight substring holds no
// CR or LF, so one that would begin in the line before, or run on past
// the line's end, differs there. Found again is still found, and the first
// time gives the stop.
template <bool kFar>
bool SubstringSet::FindStraight(const Text& text, const char* at, Line* line) const {
  if (!kFar && text.n - static_cast<std::size_t>(at - text.p) <= 16) return false;
  using substring_set_walk::Load;
  const std::uint32_t pair = substring_set_walk::PairKey(at);
  const StraightSlot* slot = &by_pair_.At(pair);
  if (slot->Key != pair) {
    // A shared pair, told apart by two more bytes.
    if (slot->Key != (pair | StraightSlot::kShared) || (!kFar && at - text.p < 16)) return false;
    const std::uint32_t told = pair | std::uint32_t{Load<std::uint16_t>(at + slot->TellAt)} << 16;
    slot = &by_told_pair_.At(told);
    if (slot->Key != told) return true;  // none of the pair's substrings here
  }
  // Near the text's start, it might begin before it.
  if (!kFar && static_cast<std::size_t>(at - line->start) < slot->AnchorOffset) return true;
  const char* const from = at - slot->AnchorOffset;
  const std::uint64_t differ = ((Load<std::uint64_t>(from) ^ slot->Head[0]) & slot->HeadMask[0]) |
                               ((Load<std::uint64_t>(from + 8) ^ slot->Head[1]) & slot->HeadMask[1]);
  if (differ == 0) {
    line->stop_from = (line->found & text.stop) != 0 ? line->stop_from : from;
    line->found |= slot->Bit;
  }
  return true;
}

/// Puts into `*line` each substring anchored at `at` that stands there
/// wholly within the line and its limit.
inline void SubstringSet::FindAnchored(const Text& text, const char* at, Line* line) const {
  if (at < line->start) return;  // the LF of a line end
  const auto in_line = static_cast<std::size_t>(at - line->start);
  const auto place = static_cast<std::size_t>(at - text.p);
  // Each substring once a line: found is found. The comparisons raise
  // bits rather than branch, as which of the substrings anchored at a
  // place is there cannot be foretold.
  const std::uint32_t before = line->found;
  std::uint32_t found = before;
  for (std::uint32_t candidates = AnchoredAt(text.p, text.n, place) & text.findable & ~found; candidates != 0;
       candidates &= candidates - 1) {
    const int k = std::countr_zero(candidates);
    const Needle& needle = needles_[static_cast<std::size_t>(k)];
    if (in_line < needle.AnchorOffset || in_line + needle.Reach > text.limit) continue;
    const std::size_t from = place - needle.AnchorOffset;
    found |= std::uint32_t{needle.At(text.p + from, text.n - from)} << k;
  }
  line->found = found;
  // A substring is found once a line, so a stop substring new here is
  // the first of its line.
  if (const std::uint32_t stopped = (found & ~before) & text.stop; stopped != 0 && (before & text.stop) == 0) {
    line->stop_from = at - needles_[static_cast<std::size_t>(std::countr_zero(stopped))].AnchorOffset;
  }
}

}  // namespace orvanta

#endif  // ORVANTA_INPUT_SUBSTRING_SET_WALK_H_
