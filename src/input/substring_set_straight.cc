// The pairs that lead straight to one substring, and their tables.
#include "input/substring_set.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

#include "input/substring_set_making.h"
#include "input/substring_set_walk.h"

namespace orvanta {
namespace {

using substring_set_walk::Load;

using substring_set_making::Anchor;

// Every substring whose anchor begins with the same pair as that of
// substring `k`.
std::uint32_t SharersOf(std::span<const std::string_view> needles, std::span<const Anchor> keys, std::size_t k) {
  std::uint32_t sharing = 0;
  for (std::size_t other = 0; other < needles.size(); ++other) {
    if (!needles[other].empty() && keys[other][0] == keys[k][0] && keys[other][1] == keys[k][1]) {
      sharing |= 1u << other;
    }
  }
  return sharing;
}

// Whether substring `k` can be compared in two words, holds no CR or LF,
// and shares its first byte with no substring of one byte, which stands
// under every pair that begins with it.
bool LeadsStraight(std::span<const std::string_view> needles, std::span<const Anchor> keys, std::size_t k) {
  const std::string_view needle = needles[k];
  if (needle.size() < 2 || needle.size() > 16 || needle.find_first_of("\r\n") != std::string_view::npos) {
    return false;
  }
  for (std::size_t other = 0; other < needles.size(); ++other) {
    if (needles[other].size() == 1 && keys[other][0] == keys[k][0]) return false;
  }
  return true;
}

bool AllLeadStraight(std::span<const std::string_view> needles, std::span<const Anchor> keys,
                     std::uint32_t sharing) {
  bool all_straight = true;
  for (std::uint32_t bits = sharing; bits != 0; bits &= bits - 1) {
    all_straight &= LeadsStraight(needles, keys, static_cast<std::size_t>(std::countr_zero(bits)));
  }
  return all_straight;
}

}  // namespace

// The multipliers tried step far apart, all odd: multipliers near one
// another put keys near one another in the same slots.
bool SubstringSet::StraightTable::Spread(std::span<const StraightSlot> slots) {
  for (std::uint32_t multiplier = 0x9E3779B1u, tries = 0; tries < 4096; multiplier += 0x6A09E66Au, ++tries) {
    Multiplier = multiplier;
    std::array<bool, kSlots> taken{};
    bool spread = true;
    for (std::size_t i = 0; i < slots.size() && spread; ++i) {
      const auto at = static_cast<std::size_t>(&At(slots[i].Key) - Slots.data());
      spread = !taken[at];
      taken[at] = true;
    }
    if (!spread) continue;
    for (const StraightSlot& slot : slots) Slots[static_cast<std::size_t>(&At(slot.Key) - Slots.data())] = slot;
    return true;
  }
  Multiplier = 0;
  return false;
}

SubstringSet::StraightSlot SubstringSet::Making::SlotOf(std::size_t k, std::uint32_t key) const {
  const Needle& needle = set_.needles_[k];
  StraightSlot slot;
  slot.Head = needle.Head;
  slot.HeadMask = needle.HeadMask;
  slot.Key = key;
  slot.Bit = 1u << k;
  slot.AnchorOffset = static_cast<std::uint32_t>(needle.AnchorOffset);
  return slot;
}

// The two bytes of substring `k` at `offset` from its anchor, read as the
// walk reads them, or -1 where it has none.
int SubstringSet::Making::TellAt(std::size_t k, int offset) const {
  const Needle& needle = set_.needles_[k];
  const std::ptrdiff_t in_needle = static_cast<std::ptrdiff_t>(needle.AnchorOffset) + offset;
  if (in_needle < 0 || in_needle + 1 >= static_cast<std::ptrdiff_t>(needle.Size)) return -1;
  return static_cast<int>(Load<std::uint16_t>(needle.Bytes + in_needle));
}

bool SubstringSet::Making::TellsApart(std::uint32_t sharing, int offset) const {
  std::vector<int> seen;
  for (std::uint32_t bits = sharing; bits != 0; bits &= bits - 1) {
    const int tell = TellAt(static_cast<std::size_t>(std::countr_zero(bits)), offset);
    if (tell < 0 || std::find(seen.begin(), seen.end(), tell) != seen.end()) return false;
    seen.push_back(tell);
  }
  return true;
}

// The nearest two places side by side within every substring of the
// pair, the pair's own left out, whose bytes differ from one substring to
// the next, before the pair first; 0 for none.
int SubstringSet::Making::TellingOffset(std::uint32_t sharing) const {
  for (int reach = 2; reach < 16; ++reach) {
    if (TellsApart(sharing, -reach)) return -reach;
    if (TellsApart(sharing, reach)) return reach;
  }
  return 0;
}

void SubstringSet::Making::PlaceSharedPair(std::uint32_t sharing, std::uint32_t pair, StraightSlots* pairs,
                                   StraightSlots* told_pairs) const {
  const int offset = TellingOffset(sharing);
  if (offset == 0) return;
  StraightSlot shared;
  shared.Key = pair;
  shared.TellAt = static_cast<std::int8_t>(offset);
  pairs->push_back(shared);
  for (std::uint32_t bits = sharing; bits != 0; bits &= bits - 1) {
    const auto s = static_cast<std::size_t>(std::countr_zero(bits));
    const auto tell = static_cast<std::uint32_t>(TellAt(s, offset));
    told_pairs->push_back(SlotOf(s, pair | tell << 16));
  }
}

// Without the told pairs' table, their shared pairs go the old way.
void SubstringSet::Making::SpreadStraightPairs(StraightSlots pairs, const StraightSlots& told_pairs) {
  if (!set_.by_told_pair_.Spread(told_pairs)) {
    std::erase_if(pairs, [](const StraightSlot& slot) { return slot.Bit == 0; });
  }
  if (!set_.by_pair_.Spread(pairs)) return;
  for (StraightSlot& slot : set_.by_pair_.Slots) {
    if (slot.Key != StraightSlot::kNone && slot.Bit == 0) slot.Key |= StraightSlot::kShared;
  }
}

void SubstringSet::Making::PlaceStraightPairs(std::span<const std::string_view> needles,
                                              std::span<const Anchor> keys) {
  StraightSlots pairs;
  StraightSlots told_pairs;
  std::uint32_t placed = 0;
  for (std::size_t k = 0; k < needles.size(); ++k) {
    if (needles[k].empty() || ((placed >> k) & 1) != 0) continue;
    const std::uint32_t sharing = SharersOf(needles, keys, k);
    placed |= sharing;
    if (!AllLeadStraight(needles, keys, sharing)) continue;
    const std::uint32_t pair = substring_set_walk::PairKey(needles[k].data() + set_.needles_[k].AnchorOffset);
    if (std::popcount(sharing) == 1) {
      pairs.push_back(SlotOf(k, pair));
    } else {
      PlaceSharedPair(sharing, pair, &pairs, &told_pairs);
    }
  }
  SpreadStraightPairs(std::move(pairs), told_pairs);
}

}  // namespace orvanta
