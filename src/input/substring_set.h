#ifndef ORVANTA_INPUT_SUBSTRING_SET_H_
#define ORVANTA_INPUT_SUBSTRING_SET_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace orvanta {

/// Tells, in one pass over a line, which of up to 32 fixed substrings the
/// line holds, compared byte for byte. Each substring is anchored at the
/// byte of it that the lines hold least often, together with the rarer of
/// its neighbours; the pass looks for anchor pairs sixteen places at a
/// time and compares only the substrings anchored at the pairs it finds,
/// so fifteen substrings cost hardly more than one.
class SubstringSet {
 public:
  static constexpr std::size_t kMaxNeedles = 32;

  /// Substring k is bit k of a result; an empty one is never found. The
  /// substrings' bytes must outlive the set. `common_to_rare` lists bytes
  /// from the most to the least common in the lines to be searched; bytes
  /// it leaves out count as rarer than all it names.
  SubstringSet(std::span<const std::string_view> needles, std::string_view common_to_rare);
  SubstringSet(std::initializer_list<std::string_view> needles, std::string_view common_to_rare)
      : SubstringSet(std::span<const std::string_view>(needles.begin(), needles.size()), common_to_rare) {}

  /// Bit k is set when the line holds substring k. With `stop` naming one
  /// substring, the pass ends at the first place of that substring in the
  /// line and leaves it in `*stop_at`; the other bits then tell only what
  /// was found before it.
  std::uint32_t Find(std::string_view line, std::uint32_t stop = 0, std::size_t* stop_at = nullptr) const {
    return find_(*this, line, stop, stop_at);
  }

 private:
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
  using FindFunction = std::uint32_t (*)(const SubstringSet&, std::string_view, std::uint32_t, std::size_t*);
  template <std::size_t Anchors, bool Pairs>
  friend struct FindWithAnchors;

  std::array<Needle, kMaxNeedles> needles_{};
  std::array<std::uint32_t, 256> anchored_{};  // substrings by the anchor's first byte
  // The distinct anchors, each byte repeated sixteen times for comparing a
  // block at once: the first bytes, and the bytes behind them when every
  // substring has two.
  alignas(16) std::array<std::array<unsigned char, 16>, kMaxNeedles> anchor_blocks_{};
  alignas(16) std::array<std::array<unsigned char, 16>, kMaxNeedles> second_blocks_{};
  std::size_t anchor_count_ = 0;
  FindFunction find_ = nullptr;
};

}  // namespace orvanta

#endif  // ORVANTA_INPUT_SUBSTRING_SET_H_
