#ifndef ORVANTA_INPUT_SUBSTRING_SET_H_
#define ORVANTA_INPUT_SUBSTRING_SET_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

namespace orvanta {

/// Tells, in one pass over a line, which of up to 32 fixed substrings the
/// line holds, compared byte for byte. Each substring is anchored at the
/// byte of it that the lines hold least often, together with the rarer of
/// its neighbours; the pass marks the places of all anchor pairs 64 bytes
/// at a time and compares only the substrings anchored at the pairs it
/// finds, so fifteen substrings cost hardly more than one. It can also go
/// through many CR-ended lines at once, marking their ends in the same
/// pass.
class SubstringSet {
 public:
  static constexpr std::size_t kMaxNeedles = 32;
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
  /// Which code marks the anchors: the fastest that the processor runs,
  /// or the plain one that runs everywhere, to check the one by the other.
  enum class Marking { kFastest, kPlain };

  /// Substring k is bit k of a result; an empty one is never found. The
  /// substrings' bytes must outlive the set. `common_to_rare` lists bytes
  /// from the most to the least common in the lines to be searched; bytes
  /// it leaves out count as rarer than all it names.
  SubstringSet(std::span<const std::string_view> needles, std::string_view common_to_rare,
               Marking marking = Marking::kFastest);
  SubstringSet(std::initializer_list<std::string_view> needles, std::string_view common_to_rare,
               Marking marking = Marking::kFastest)
      : SubstringSet(std::span<const std::string_view>(needles.begin(), needles.size()), common_to_rare, marking) {}

  /// Bit k is set when the line holds substring k. With `stop` naming one
  /// substring, the pass ends at the first place of that substring in the
  /// line and leaves it in `*stop_at`; the other bits then tell only what
  /// was found before it.
  std::uint32_t Find(std::string_view line, std::uint32_t stop = 0, std::size_t* stop_at = nullptr) const;

  /// Goes through `text` as the text reader's lines: each ends at a CR,
  /// and an LF right behind the CR belongs to its end; bytes behind the
  /// last CR are not looked at. For each line in turn calls
  /// `on_line(line, found, stop_at)` with the line cut to its first `limit`
  /// characters, the bits of the substrings that lie wholly within those,
  /// and the place of the first of the `stop` substrings found, or
  /// kNotFound. A substring holding a CR is never found this way.
  template <typename OnLine>
  void FindInLines(std::string_view text, std::size_t limit, std::uint32_t stop, OnLine&& on_line) const;

 private:
  static constexpr std::size_t kWindow = 64;
  static constexpr char kLineEnd = '\r';

  template <typename Word>
  static Word Load(const char* p);

  struct Needle {
    Needle() = default;
    Needle(std::string_view needle, std::size_t anchor);
    /// Whether the substring begins at `start`, which has room for it.
    bool At(const char* start) const;

    const char* Bytes = nullptr;
    std::size_t Size = 0;
    std::size_t AnchorOffset = 0;
    std::uint64_t First = 0;  // its first and last eight (or four) bytes
    std::uint64_t Last = 0;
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
  friend struct Marker;

  /// Marks up to kBatch windows from `p`, of which `left` bytes may be
  /// read, into `marks`; how many. A batch at a time, so that the marking
  /// keeps its tables in registers.
  static constexpr std::size_t kBatch = 16;
  std::size_t MarkWindows(const char* p, std::size_t left, Marks* marks) const {
    const std::size_t full = std::min(left > kWindow ? (left - 1) / kWindow : 0, kBatch);
    if (full > 0) mark_(*this, p, full, marks);
    if (full == kBatch || full * kWindow >= left) return full;
    marks[full] = MarkTail(p + full * kWindow, left - full * kWindow);
    return full + 1;
  }
  Marks MarkTail(const char* p, std::size_t left) const;

  /// The substrings whose anchor pair is the pair at `at` of the `n` bytes
  /// at `p`; a zero stands in for the byte behind the last.
  std::uint32_t AnchoredAt(const char* p, std::size_t n, std::size_t at) const {
    const auto second = at + 1 < n ? static_cast<unsigned char>(p[at + 1]) : 0;
    return by_first_[static_cast<unsigned char>(p[at])] & by_second_[second];
  }

  std::array<Needle, kMaxNeedles> needles_{};
  // Substrings by the first and by the second byte of their anchor pair;
  // a substring of one byte stands under every second byte.
  std::array<std::uint32_t, 256> by_first_{};
  std::array<std::uint32_t, 256> by_second_{};
  std::uint32_t holding_line_end_ = 0;
  // For marking with byte shuffles: the anchor pairs in sixteen groups,
  // two sets of eight bits; for each set, which groups a low and a high
  // half of the first and of the second byte can belong to, twice over
  // for 32-byte registers.
  alignas(32) std::array<std::array<std::uint8_t, 32>, 8> nibble_groups_{};
  MarkFunction mark_ = nullptr;
};

template <typename Word>
Word SubstringSet::Load(const char* p) {
  Word value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// Up to sixteen bytes are settled by two overlapping words, held ready,
// without a call.
inline bool SubstringSet::Needle::At(const char* start) const {
  if (Size >= 8) {
    return Load<std::uint64_t>(start) == First && Load<std::uint64_t>(start + Size - 8) == Last &&
           (Size <= 16 || std::memcmp(start, Bytes, Size) == 0);
  }
  if (Size >= 4) return Load<std::uint32_t>(start) == First && Load<std::uint32_t>(start + Size - 4) == Last;
  return std::memcmp(start, Bytes, Size) == 0;
}

template <typename OnLine>
void SubstringSet::FindInLines(std::string_view text, std::size_t limit, std::uint32_t stop,
                               OnLine&& on_line) const {
  text = text.substr(0, text.rfind(kLineEnd) + 1);  // none: nothing
  const char* p = text.data();
  const std::size_t n = text.size();
  const std::uint32_t findable = ~holding_line_end_;
  std::size_t start = 0;  // of the line being looked through
  std::uint32_t found = 0;
  std::size_t stop_at = kNotFound;
  Marks batch[kBatch];
  for (std::size_t window = 0, in_batch = 0, batch_size = 0; window < n; window += kWindow, ++in_batch) {
    if (in_batch == batch_size) {
      batch_size = MarkWindows(p + window, n - window, batch);
      in_batch = 0;
    }
    const Marks& marks = batch[in_batch];
    // Anchors and line ends together, in the order they stand.
    for (std::uint64_t events = marks.Anchors | marks.LineEnds; events != 0; events &= events - 1) {
      const auto j = static_cast<std::size_t>(std::countr_zero(events));
      const std::size_t at = window + j;
      if ((marks.LineEnds >> j) & 1) {
        on_line(std::string_view(p + start, std::min(at - start, limit)), found, stop_at);
        start = at + 1;
        if (start < n && p[start] == '\n') ++start;
        found = 0;
        stop_at = kNotFound;
        continue;
      }
      if (at < start) continue;  // the LF of a line end
      // Each substring once a line: found is found.
      for (std::uint32_t candidates = AnchoredAt(p, n, at) & findable & ~found; candidates != 0;
           candidates &= candidates - 1) {
        const int k = std::countr_zero(candidates);
        const Needle& needle = needles_[static_cast<std::size_t>(k)];
        if (at - start < needle.AnchorOffset) continue;
        const std::size_t from = at - needle.AnchorOffset;
        if (from - start + needle.Size > limit || from + needle.Size > n || !needle.At(p + from)) continue;
        found |= 1u << k;
        if (((stop >> k) & 1) != 0 && stop_at == kNotFound) stop_at = from - start;
      }
    }
  }
}

}  // namespace orvanta

#endif  // ORVANTA_INPUT_SUBSTRING_SET_H_
