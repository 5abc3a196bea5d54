#ifndef ORVANTA_INPUT_SUBSTRING_SET_MAKING_H_
#define ORVANTA_INPUT_SUBSTRING_SET_MAKING_H_

// Of the search itself: the steps that fill a new set's tables, in the
// files of their concern.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "input/substring_set.h"

namespace orvanta {

namespace substring_set_making {

/// A substring's anchor: its three bytes, or 256 for any where the
/// substring is shorter.
using Anchor = std::array<int, 3>;

/// How common each byte is in the lines, by the order of `common_to_rare`:
/// the first named weighs the number named, plus one, and each after it
/// one less; a byte left out weighs one (substring_set.cc).
using ByteWeights = std::array<std::uint64_t, 256>;
ByteWeights WeighBytes(std::string_view common_to_rare);

/// Of a group of anchors: for each of the anchors' three bytes, sixteen
/// bits for the values of the byte's low half that its anchors have, then
/// sixteen for those of its high half. A group marks each place whose six
/// halves it has (substring_set_groups.cc).
struct Halves {
  std::array<std::uint32_t, 3> OfByte{};
  Halves& operator|=(const Halves& other);
  /// Whether every half this has, `other` has too.
  bool Within(const Halves& other) const;
  auto operator<=>(const Halves&) const = default;
};

}  // namespace substring_set_making

/// Fills the tables of `set`, made empty, for its substrings.
class SubstringSet::Making {
 public:
  using Anchor = substring_set_making::Anchor;
  using Anchors = std::array<Anchor, kMaxNeedles>;
  using Halves = substring_set_making::Halves;

  explicit Making(SubstringSet& set) : set_(set) {}

  /// Anchors each substring: needles_ and holding_line_end_; the anchors
  /// (substring_set.cc).
  Anchors AnchorNeedles(std::span<const std::string_view> needles, const Lines& lines);
  /// Fills by_first_, by_second_ and by_third_ (substring_set.cc).
  void TableAnchorBytes(std::span<const std::string_view> needles, const Anchors& keys);
  /// Fills nibble_groups_ with the distinct `anchors` in eight groups
  /// (substring_set_groups.cc).
  void GroupAnchors(std::span<const Anchor> anchors, const Lines& lines);
  /// Fills the two straight tables, for the substrings whose pair leads
  /// straight to them (substring_set_straight.cc).
  void PlaceStraightPairs(std::span<const std::string_view> needles, std::span<const Anchor> keys);

 private:
  using StraightSlots = std::vector<StraightSlot>;

  void FillNibbleGroups(std::span<const Halves> groups);
  StraightSlot SlotOf(std::size_t k, std::uint32_t key) const;
  int TellAt(std::size_t k, int offset) const;
  bool TellsApart(std::uint32_t sharing, int offset) const;
  int TellingOffset(std::uint32_t sharing) const;
  void PlaceSharedPair(std::uint32_t sharing, std::uint32_t pair, StraightSlots* pairs,
                       StraightSlots* told_pairs) const;
  void SpreadStraightPairs(StraightSlots pairs, const StraightSlots& told_pairs);

  SubstringSet& set_;
};

}  // namespace orvanta

#endif  // ORVANTA_INPUT_SUBSTRING_SET_MAKING_H_
