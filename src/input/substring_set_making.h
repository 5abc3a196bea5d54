#ifndef ORVANTA_INPUT_SUBSTRING_SET_MAKING_H_
#define ORVANTA_INPUT_SUBSTRING_SET_MAKING_H_

// Of the search itself: the steps that fill a new set's tables, in the
// files of their concern.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "input/substring_set.h"

namespace orvanta {

/// Fills the tables of `set`, made empty, for its substrings. Each
/// substring's anchor pair is its first byte and its second, or 256 for
/// any.
class SubstringSet::Making {
 public:
  using AnchorPairs = std::array<std::pair<int, int>, kMaxNeedles>;

  explicit Making(SubstringSet& set) : set_(set) {}

  /// Anchors each substring: needles_ and holding_line_end_; the pairs
  /// (substring_set.cc).
  AnchorPairs AnchorNeedles(std::span<const std::string_view> needles, std::string_view common_to_rare);
  /// Fills by_first_ and by_second_ (substring_set.cc).
  void TableAnchorBytes(std::span<const std::string_view> needles, const AnchorPairs& keys);
  /// Fills nibble_groups_ with the distinct `anchors` in eight groups
  /// (substring_set_groups.cc).
  void GroupAnchors(std::span<const std::pair<int, int>> anchors, const Lines& lines);
  /// Fills the two straight tables, for the substrings whose pair leads
  /// straight to them (substring_set_straight.cc).
  void PlaceStraightPairs(std::span<const std::string_view> needles, std::span<const std::pair<int, int>> keys);

 private:
  using StraightSlots = std::vector<StraightSlot>;

  void FillNibbleGroups(std::span<const std::uint64_t> groups);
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
