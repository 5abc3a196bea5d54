#ifndef ORVANTA_INPUT_SUBSTRING_SET_H_
#define ORVANTA_INPUT_SUBSTRING_SET_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace orvanta {

/// Tells, in one pass over a line, which of up to 32 fixed substrings the
/// line holds, compared byte for byte. Each substring is anchored at the
/// byte of it that the lines hold least often, together with the rarer of
/// its neighbours; the pass marks the places of all anchor pairs 64 bytes
/// at a time and compares only the substrings anchored at the pairs it
/// finds, so fifteen substrings cost hardly more than one. A pair that one
/// substring has to itself leads straight to it. It can also go
/// through many CR-ended lines at once, marking their ends in the same
/// pass.
class SubstringSet {
 public:
  static constexpr std::size_t kMaxNeedles = 32;
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  /// What is known of the lines to be searched: their bytes from the most
  /// to the least common, bytes left out counting as rarer than all
  /// named, and a typical piece of them, whose byte pairs the marking is
  /// made to pass over.
  struct Lines {
    std::string_view CommonToRare;
    std::string_view Typical;
  };

  /// Substring k is bit k of a result; an empty one is never found, and
  /// those past the first kMaxNeedles are not taken. The substrings'
  /// bytes, and those `lines` names, must outlive the set. It marks with
  /// the fastest code that the processor runs.
  SubstringSet(std::span<const std::string_view> needles, const Lines& lines);

  /// Bit k is set when `line` holds substring k. The first place of the
  /// `stop` substring (one bit, or none) goes to `*stop_at` when the line
  /// holds it, which is left as it was otherwise.
  std::uint32_t FindWithStop(std::string_view line, std::uint32_t stop, std::size_t* stop_at) const;

  /// Goes through `text` as the text reader's lines: each ends at a CR,
  /// and an LF right behind the CR belongs to its end; bytes behind the
  /// last CR are not looked at. For each line in turn calls
  /// `on_line(line, found, stop_at)` with the line cut to its first `limit`
  /// characters, the bits of the substrings that lie wholly within those,
  /// and the first place of the `stop` substring (one bit, or none), or
  /// kNotFound. A substring holding a CR is never found this way.
  template <typename OnLine>
  void FindInLines(std::string_view text, std::size_t limit, std::uint32_t stop, OnLine&& on_line) const;

private:
  // The ways of marking, and the choice of one (substring_set_marking.h).
  friend struct Marker;

  static constexpr std::size_t kWindow = 64;
  static constexpr char kLineEnd = '\r';

  template <typename Word>
  static Word Load(const char* p);

  /// Bit k is set when the line holds substring k. With `stop` naming one
  /// substring, the pass ends at the first place of that substring in the
  /// line and leaves it in `*stop_at`; the other bits then tell only what
  /// was found before it.
  std::uint32_t Find(std::string_view line, std::uint32_t stop = 0, std::size_t* stop_at = nullptr) const;

  // One cache line each.
  struct alignas(64) Needle {
    Needle() = default;
    Needle(std::string_view needle, std::size_t anchor);
    /// Whether the substring begins at `start`, of which `room` bytes can
    /// be read.
    bool At(const char* start, std::size_t room) const {
      if (room >= 16) {  // the usual case: its first sixteen bytes in two words, at once
        const std::uint64_t differ = ((Load<std::uint64_t>(start) ^ Head[0]) & HeadMask[0]) |
                                     ((Load<std::uint64_t>(start + 8) ^ Head[1]) & HeadMask[1]);
        if (Size > 16) return differ == 0 && Size <= room && std::memcmp(start + 16, Bytes + 16, Size - 16) == 0;
        return differ == 0;
      }
      return Size <= room && std::memcmp(start, Bytes, Size) == 0;
    }

    // Its first sixteen bytes, and which of them it has.
    std::array<std::uint64_t, 2> Head{};
    std::array<std::uint64_t, 2> HeadMask{};
    const char* Bytes = nullptr;
    std::size_t Size = 0;
    std::size_t AnchorOffset = 0;
    std::size_t Reach = 0;  // from the anchor to its end
  };
  /// Of 64 bytes: bit j where an anchor pair may begin at byte j (a few
  /// false marks allowed), and where byte j ends a line.
  struct Marks {
    std::uint64_t Anchors = 0;
    std::uint64_t LineEnds = 0;
  };
  /// Marks `windows` windows of 64 bytes from `p`; the byte behind them
  /// is read too.
  using MarkFunction = void (*)(const SubstringSet&, const char* p, std::size_t windows, Marks* marks);

  /// Marks up to kBatch windows from `p`, of which `left` bytes may be
  /// read, into `marks`; how many. A batch at a time, so that the marking
  /// keeps its tables in registers. All but the last are marked where
  /// they stand, as the byte behind each can be read; the last, of 1 to
  /// kWindow bytes, from a copy.
  static constexpr std::size_t kBatch = 32;
  std::size_t MarkWindows(const char* p, std::size_t left, Marks* marks) const {
    const std::size_t full = std::min(left > kWindow ? (left - 1) / kWindow : 0, kBatch);
    if (full > 0) mark_(*this, p, full, marks);
    if (full == kBatch || full * kWindow >= left) return full;
    marks[full] = MarkTail(p + full * kWindow, left - full * kWindow);
    return full + 1;
  }
  /// Marks the last `left` bytes of a text, at most a window of them.
  Marks MarkTail(const char* p, std::size_t left) const;

  /// The substrings that may stand with their anchor pair at `at` of the
  /// `n` bytes at `p`; a zero stands in for the byte behind the last.
  std::uint32_t AnchoredAt(const char* p, std::size_t n, std::size_t at) const {
    const auto second = at + 1 < n ? static_cast<unsigned char>(p[at + 1]) : 0;
    return by_first_[static_cast<unsigned char>(p[at])] & by_second_[second];
  }

  /// Where a pair leads straight to the one substring that can stand
  /// there: a pair that one substring has to itself, or one that several
  /// share and two more bytes side by side, at a fixed distance from the
  /// pair, tell apart. The substring is short enough to be compared in two
  /// words and holds no CR or LF. A place marked in a line then needs a
  /// look-up or two and one comparison, through small tables spread by a
  /// multiplier.
  struct alignas(64) StraightSlot {
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};
    // Above a shared pair's two bytes, so that one comparison of the key
    // tells a pair of one substring from it.
    static constexpr std::uint32_t kShared = std::uint32_t{1} << 16;
    std::array<std::uint64_t, 2> Head{};
    std::array<std::uint64_t, 2> HeadMask{};
    // The pair's two bytes, first in the low byte, with kShared for a
    // shared pair; for a substring of a shared pair, the two bytes that
    // tell it apart above them.
    std::uint32_t Key = kNone;
    std::uint32_t Bit = 0;  // 0: a shared pair, to be told apart
    std::uint32_t AnchorOffset = 0;
    std::int8_t TellAt = 0;  // of a shared pair: the distance of the two bytes from the anchor
  };
  struct StraightTable {
    static constexpr std::size_t kSlots = 128;
    std::uint32_t Multiplier = 0;  // 0: every key to slot 0, which stays empty
    std::array<StraightSlot, kSlots> Slots{};
    const StraightSlot& At(std::uint32_t key) const {
      return Slots[(key * Multiplier) >> (32 - std::countr_zero(kSlots))];
    }
    /// Gives each slot a place of its own, by its key, if a multiplier is
    /// found that spreads them; false, leaving the table empty, if not.
    bool Spread(std::span<const StraightSlot> slots);
  };
  static std::uint32_t PairKey(const char* at) {
    return static_cast<unsigned char>(at[0]) | std::uint32_t{static_cast<unsigned char>(at[1])} << 8;
  }
  /// Fills the two tables, for the substrings whose pair leads straight
  /// to them.
  void PlaceStraightPairs(std::span<const std::string_view> needles,
                          const std::array<std::pair<int, int>, kMaxNeedles>& keys);
  /// Fills nibble_groups_ with the distinct anchor pairs, each the first
  /// byte and the second or 256 for any.
  void GroupAnchors(std::span<const std::pair<int, int>> anchors, const Lines& lines);

  // What FindInLines goes through, and what it is asked.
  struct Text {
    const char* p;
    std::size_t n;
    std::size_t limit;
    std::uint32_t stop;
    std::uint32_t findable;  // the substrings that hold no CR
  };
  // The line being looked through, handed from window to window.
  struct Line {
    const char* start;
    std::uint32_t found;
    // Where the latest substring found in it begins, until the `stop`
    // substring is found; from then on where that one begins.
    const char* stop_from;
  };
  /// Goes through the places of `count` windows from `window`, anchors
  /// and line ends together, in the order they stand; the line that the
  /// last runs into. Far from the text's ends (`kFar`), every place has 16
  /// bytes before it and 16 behind it, and a line starts at the text's
  /// first window or behind a CR or an LF; the few windows near the ends
  /// are walked with the tests that this spares. Out of line, so that the
  /// walk keeps the line and its place in registers; `text` by value, so
  /// that no line's call can be taken to change it.
  template <bool kFar, typename OnLine>
  [[gnu::noinline]] Line WalkWindows(Text text, Line line, const char* window, const Marks* marks,
                                     std::size_t count, OnLine& on_line) const;
  /// Hands the line that the CR at `at` ends to `on_line`; the line behind.
  template <bool kFar, typename OnLine>
  [[gnu::always_inline]] inline Line EndLine(const Text& text, const Line& line, const char* at, OnLine& on_line) const;
  /// Whether the pair at `at` is a straight one, which then needs no
  /// other look; the substring it leads to goes into `*line` if there.
  template <bool kFar>
  [[gnu::always_inline]] inline bool FindStraight(const Text& text, const char* at, Line* line) const;
  /// Puts into `*line` each substring anchored at the pair at `at` that
  /// stands there wholly within the line and its limit.
  [[gnu::always_inline]] inline void FindAnchored(const Text& text, const char* at, Line* line) const;

  std::array<Needle, kMaxNeedles> needles_{};
  // By each byte: the substrings whose anchor it begins and ends. A
  // substring of one byte stands under every second byte.
  std::array<std::uint32_t, 256> by_first_{};
  std::array<std::uint32_t, 256> by_second_{};
  std::uint32_t holding_line_end_ = 0;
  StraightTable by_pair_{};
  StraightTable by_told_pair_{};
  // For marking with byte shuffles: the anchor pairs in eight groups, a
  // bit each; which groups a low and a high half of the first and of the
  // second byte can belong to, twice over for 32-byte registers.
  alignas(32) std::array<std::array<std::uint8_t, 32>, 4> nibble_groups_{};
  MarkFunction mark_ = nullptr;
};

template <typename Word>
Word SubstringSet::Load(const char* p) {
  Word value;
  std::memcpy(&value, p, sizeof value);
  return value;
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

// The usual place: a pair that leads straight to a substring. Its two
// words are read from where it would begin. A straight substring holds no
// CR or LF, so one that would begin in the line before, or run on past
// the line's end, differs there. Found again is still found, and the first
// time gives the stop.
template <bool kFar>
bool SubstringSet::FindStraight(const Text& text, const char* at, Line* line) const {
  if (!kFar && text.n - static_cast<std::size_t>(at - text.p) <= 16) return false;
  const std::uint32_t pair = PairKey(at);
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

inline void SubstringSet::FindAnchored(const Text& text, const char* at, Line* line) const {
  if (at < line->start) return;  // the LF of a line end
  const auto in_line = static_cast<std::size_t>(at - line->start);
  const auto place = static_cast<std::size_t>(at - text.p);
  // Each substring once a line: found is found. The comparisons raise
  // bits rather than branch, as which of the substrings anchored at a
  // pair is there cannot be foretold.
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

#endif  // ORVANTA_INPUT_SUBSTRING_SET_H_
