#ifndef ORVANTA_INPUT_SUBSTRING_SET_H_
#define ORVANTA_INPUT_SUBSTRING_SET_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvanta {

/// Tells, in one pass over a line, which of up to 32 fixed substrings the
/// line holds, compared byte for byte. Each substring is anchored at three
/// bytes of it side by side, the piece of it that the lines hold least
/// often; the pass marks the places of all anchors 64 bytes at a time and
/// compares only the substrings anchored at the places it finds, so
/// fifteen substrings cost hardly more than one. An anchor whose first two
/// bytes one substring has to itself leads straight to it. It can also go
/// through many CR-ended lines at once, marking their ends in the same
/// pass.
class SubstringSet {
 public:
  static constexpr std::size_t kMaxNeedles = 32;
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  /// What is known of the lines to be searched: their bytes from the most
  /// to the least common, bytes left out counting as rarer than all
  /// named; a typical piece of them, whose pieces of three bytes the
  /// marking is made to pass over; and a sample of the very lines, in
  /// which each substring's pieces are counted so as to anchor it at the
  /// rarest. Without a sample, or between pieces it holds as often, the
  /// piece of the rarer bytes anchors.
  struct Lines {
    std::string_view CommonToRare;
    std::string_view Typical;
    std::string_view Sample;
  };

  /// Substring k is bit k of a result; an empty one is never found, and
  /// those past the first kMaxNeedles are not taken. The substrings'
  /// bytes must outlive the set; `lines` is read only while it is made.
  /// It marks with the fastest code that the processor runs.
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

  // Of the walk through the text, in substring_set_walk.h: the marks of a
  // window, what is looked through and the line being looked through.
  struct Marks;
  struct Text;
  struct Line;

  static constexpr std::size_t kWindow = 64;
  static constexpr std::size_t kBatch = 32;  // windows marked at a time
  static constexpr char kLineEnd = '\r';

  /// A substring and where it is anchored; one cache line each.
  struct alignas(64) Needle {
    Needle() = default;
    Needle(std::string_view needle, std::size_t anchor);
    /// Whether the substring begins at `start`, of which `room` bytes can
    /// be read.
    bool At(const char* start, std::size_t room) const;

    // Its first sixteen bytes, and which of them it has.
    std::array<std::uint64_t, 2> Head{};
    std::array<std::uint64_t, 2> HeadMask{};
    const char* Bytes = nullptr;
    std::size_t Size = 0;
    std::size_t AnchorOffset = 0;
    std::size_t Reach = 0;  // from the anchor to its end
  };

  /// Where an anchor's first two bytes, its pair, lead straight to the
  /// one substring that can stand there: a pair that one substring has to
  /// itself, or one that several share and two more bytes side by side, at
  /// a fixed distance from the pair, tell apart. The substring is short
  /// enough to be compared in two words and holds no CR or LF. A place
  /// marked in a line then needs a look-up or two and one comparison,
  /// through small tables spread by a multiplier.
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
    const StraightSlot& At(std::uint32_t key) const;
    /// Gives each slot a place of its own, by its key, if a multiplier is
    /// found that spreads them; false, leaving the table empty, if not.
    bool Spread(std::span<const StraightSlot> slots);
  };

  /// Marks `windows` windows of 64 bytes from `p`; the two bytes behind
  /// them are read too.
  using MarkFunction = void (*)(const SubstringSet&, const char* p, std::size_t windows, Marks* marks);

  // The steps of its making (substring_set_making.h).
  class Making;

  /// Bit k is set when the line holds substring k. With `stop` naming one
  /// substring, the pass ends at the first place of that substring in the
  /// line and leaves it in `*stop_at`; the other bits then tell only what
  /// was found before it.
  std::uint32_t Find(std::string_view line, std::uint32_t stop = 0, std::size_t* stop_at = nullptr) const;
  bool FindAnchoredAt(std::string_view line, std::size_t at, std::uint32_t stop, std::uint32_t* found,
                      std::size_t* stop_at) const;

  // The steps of the walk (substring_set_walk.h).
  std::size_t MarkWindows(const char* p, std::size_t left, Marks* marks) const;
  Marks MarkTail(const char* p, std::size_t left) const;
  std::uint32_t AnchoredAt(const char* p, std::size_t n, std::size_t at) const;
  template <bool kFar, typename OnLine>
  [[gnu::noinline]] Line WalkWindows(Text text, Line line, const char* window, const Marks* marks,
                                     std::size_t count, OnLine& on_line) const;
  template <bool kFar, typename OnLine>
  [[gnu::always_inline]] inline Line EndLine(const Text& text, const Line& line, const char* at, OnLine& on_line) const;
  template <bool kFar>
  [[gnu::always_inline]] inline bool FindStraight(const Text& text, const char* at, Line* line) const;
  [[gnu::always_inline]] inline void FindAnchored(const Text& text, const char* at, Line* line) const;

  std::array<Needle, kMaxNeedles> needles_{};
  // By each byte: the substrings whose anchor it begins, goes on and ends.
  // A substring of one byte stands under every second and third byte, one
  // of two bytes under every third.
  std::array<std::uint32_t, 256> by_first_{};
  std::array<std::uint32_t, 256> by_second_{};
  std::array<std::uint32_t, 256> by_third_{};
  std::uint32_t holding_line_end_ = 0;
  StraightTable by_pair_{};
  StraightTable by_told_pair_{};
  // For marking with byte shuffles: the anchors in eight groups, a bit
  // each; which groups a low and a high half of the first, the second and
  // the third byte can belong to, twice over for 32-byte registers.
  alignas(32) std::array<std::array<std::uint8_t, 32>, 6> nibble_groups_{};
  MarkFunction mark_ = nullptr;
};

}  // namespace orvanta

// FindInLines is built into each caller, so that what is done with each
// line is done in line, with no call through a pointer for each; its
// steps are not part of this header's door.
#include "input/substring_set_walk.h"

#endif  // ORVANTA_INPUT_SUBSTRING_SET_H_
