#include "input/substring_set.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "input/substring_set_marking.h"
#include "input/substring_set_walk.h"

namespace orvanta {

using substring_set_walk::Load;
using substring_set_walk::PairKey;

SubstringSet::Needle::Needle(std::string_view needle, std::size_t anchor)
    : Bytes(needle.data()), Size(needle.size()), AnchorOffset(anchor), Reach(needle.size() - anchor) {
  char head[16] = {};
  char mask[16] = {};
  for (std::size_t i = 0; i < std::min<std::size_t>(Size, 16); ++i) {
    head[i] = Bytes[i];
    mask[i] = '\xFF';
  }
  Head = {Load<std::uint64_t>(head), Load<std::uint64_t>(head + 8)};
  HeadMask = {Load<std::uint64_t>(mask), Load<std::uint64_t>(mask + 8)};
}

// The last bytes of a text, copied where the byte behind them can be read:
// a zero stands in for it, and the comparison of a whole substring turns
// away whatever would run past the text. MarkWindows hands 1 to kWindow
// bytes; the copy is held to the window whatever it is handed.
SubstringSet::Marks SubstringSet::MarkTail(const char* p, std::size_t left) const {
  const std::size_t size = std::min(left, kWindow);
  char window[kWindow + 1] = {};
  std::memcpy(window, p, size);
  Marks marks;
  mark_(*this, window, 1, &marks);
  if (size < kWindow) {
    const std::uint64_t inside = (std::uint64_t{1} << size) - 1;
    marks.Anchors &= inside;
    marks.LineEnds &= inside;
  }
  return marks;
}

std::uint32_t SubstringSet::Find(std::string_view line, std::uint32_t stop, std::size_t* stop_at) const {
  const char* p = line.data();
  const std::size_t n = line.size();
  std::uint32_t found = 0;
  Marks batch[kBatch];
  for (std::size_t window = 0, in_batch = 0, batch_size = 0; window < n; window += kWindow, ++in_batch) {
    if (in_batch == batch_size) {
      batch_size = MarkWindows(p + window, n - window, batch);
      in_batch = 0;
    }
    for (std::uint64_t anchors = batch[in_batch].Anchors; anchors != 0; anchors &= anchors - 1) {
      const std::size_t at = window + static_cast<std::size_t>(std::countr_zero(anchors));
      for (std::uint32_t candidates = AnchoredAt(p, n, at) & ~found; candidates != 0; candidates &= candidates - 1) {
        const int k = std::countr_zero(candidates);
        const Needle& needle = needles_[static_cast<std::size_t>(k)];
        if (at < needle.AnchorOffset) continue;
        const std::size_t start = at - needle.AnchorOffset;
        if (!needle.At(p + start, n - start)) continue;
        found |= 1u << k;
        if ((stop >> k) & 1u) {
          *stop_at = start;
          return found;
        }
      }
    }
  }
  return found;
}

std::uint32_t SubstringSet::FindWithStop(std::string_view line, std::uint32_t stop, std::size_t* stop_at) const {
  // A pass that found none of the stop substrings went through the line.
  const std::uint32_t found = Find(line, stop, stop_at);
  return (found & stop) != 0 ? Find(line) : found;
}

bool SubstringSet::StraightTable::Spread(std::span<const StraightSlot> slots) {
  for (std::uint32_t multiplier = 0x9E3779B1u, tries = 0; tries < 4096; multiplier += 2, ++tries) {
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

void SubstringSet::PlaceStraightPairs(std::span<const std::string_view> needles,
                                      const std::array<std::pair<int, int>, kMaxNeedles>& keys) {
  auto straight = [&](std::size_t k) {
    const std::string_view needle = needles[k];
    if (needle.size() < 2 || needle.size() > 16 || needle.find_first_of("\r\n") != std::string_view::npos) {
      return false;
    }
    for (std::size_t other = 0; other < needles.size(); ++other) {
      if (needles[other].size() == 1 && keys[other].first == keys[k].first) return false;
    }
    return true;
  };
  auto slot_of = [&](std::size_t k, std::uint32_t key) {
    const Needle& needle = needles_[k];
    StraightSlot slot;
    slot.Head = needle.Head;
    slot.HeadMask = needle.HeadMask;
    slot.Key = key;
    slot.Bit = 1u << k;
    slot.AnchorOffset = static_cast<std::uint32_t>(needle.AnchorOffset);
    return slot;
  };
  std::vector<StraightSlot> pairs;
  std::vector<StraightSlot> told_pairs;
  std::uint32_t placed = 0;
  for (std::size_t k = 0; k < needles.size(); ++k) {
    if (needles[k].empty() || ((placed >> k) & 1) != 0) continue;
    std::uint32_t sharing = 0;  // every substring of this pair
    for (std::size_t other = 0; other < needles.size(); ++other) {
      if (!needles[other].empty() && keys[other] == keys[k]) sharing |= 1u << other;
    }
    placed |= sharing;
    bool all_straight = true;
    for (std::uint32_t bits = sharing; bits != 0; bits &= bits - 1) {
      all_straight &= straight(static_cast<std::size_t>(std::countr_zero(bits)));
    }
    if (!all_straight) continue;
    const std::uint32_t pair = PairKey(needles[k].data() + needles_[k].AnchorOffset);
    if (std::popcount(sharing) == 1) {
      pairs.push_back(slot_of(k, pair));
      continue;
    }
    // The nearest two places side by side within every substring of the
    // pair, the pair's own left out, whose bytes differ from one
    // substring to the next, read as the walk reads them.
    auto tell_at = [&](int s, int offset) {
      const Needle& needle = needles_[static_cast<std::size_t>(s)];
      const std::ptrdiff_t in_needle = static_cast<std::ptrdiff_t>(needle.AnchorOffset) + offset;
      if (in_needle < 0 || in_needle + 1 >= static_cast<std::ptrdiff_t>(needle.Size)) return -1;
      return static_cast<int>(Load<std::uint16_t>(needle.Bytes + in_needle));
    };
    auto tells_apart = [&](int offset) {
      std::vector<int> seen;
      for (std::uint32_t bits = sharing; bits != 0; bits &= bits - 1) {
        const int tell = tell_at(std::countr_zero(bits), offset);
        if (tell < 0 || std::find(seen.begin(), seen.end(), tell) != seen.end()) return false;
        seen.push_back(tell);
      }
      return true;
    };
    for (int reach = 2; reach < 16; ++reach) {
      const int offset = tells_apart(-reach) ? -reach : tells_apart(reach) ? reach : 0;
      if (offset == 0) continue;
      StraightSlot shared;
      shared.Key = pair;
      shared.TellAt = static_cast<std::int8_t>(offset);
      pairs.push_back(shared);
      for (std::uint32_t bits = sharing; bits != 0; bits &= bits - 1) {
        const int s = std::countr_zero(bits);
        const auto tell = static_cast<std::uint32_t>(tell_at(s, offset));
        told_pairs.push_back(slot_of(static_cast<std::size_t>(s), pair | tell << 16));
      }
      break;
    }
  }
  // Without the told pairs' table, their shared pairs go the old way.
  if (!by_told_pair_.Spread(told_pairs)) {
    std::erase_if(pairs, [](const StraightSlot& slot) { return slot.Bit == 0; });
  }
  if (by_pair_.Spread(pairs)) {
    for (StraightSlot& slot : by_pair_.Slots) {
      if (slot.Key != StraightSlot::kNone && slot.Bit == 0) slot.Key |= StraightSlot::kShared;
    }
  }
}

// Eight groups: a pair each when there are no more, otherwise groups
// joined two at a time, each time the two whose join marks least that is
// no anchor pair: the pairs of the typical text above all, then pairs by
// how common their bytes are. A group marks every pair of the halves of
// bytes its pairs have, so pairs that share a byte or a half go well
// together.
void SubstringSet::GroupAnchors(std::span<const std::pair<int, int>> anchors, const Lines& lines) {
  // A group's halves: sixteen bits each for the values of the first
  // byte's low and high half, then the second's, that its pairs have. A
  // group marks a pair whose four halves it has.
  auto halves_of = [](unsigned first, unsigned second) {
    return std::uint64_t{1} << (first & 15) | std::uint64_t{1} << (16 + (first >> 4)) |
           std::uint64_t{1} << (32 + (second & 15)) | std::uint64_t{1} << (48 + (second >> 4));
  };
  // The typical text's pairs that are no anchor pair, by their halves.
  std::vector<std::uint64_t> seen;
  const std::string_view typical = lines.Typical;
  for (std::size_t i = 0; i + 1 < typical.size(); ++i) {
    const auto first = static_cast<unsigned char>(typical[i]);
    const auto second = static_cast<unsigned char>(typical[i + 1]);
    if ((by_first_[first] & by_second_[second]) == 0) seen.push_back(halves_of(first, second));
  }
  // A byte that CommonToRare names weighs more the more common it is;
  // one it leaves out weighs one. A typical pair outweighs any two bytes.
  const std::uint64_t named = lines.CommonToRare.size();
  std::array<std::uint64_t, 256> weight;
  weight.fill(1);
  for (std::size_t at = named; at-- > 0;) weight[static_cast<unsigned char>(lines.CommonToRare[at])] = named + 1 - at;
  const std::uint64_t typical_weight = 64 * (named + 1) * (named + 1);
  auto bytes_weight = [&weight](std::uint64_t halves) {  // of the byte in the low 32 bits
    std::uint64_t sum = 0;
    for (std::uint64_t highs = (halves >> 16) & 0xFFFF; highs != 0; highs &= highs - 1) {
      for (std::uint64_t lows = halves & 0xFFFF; lows != 0; lows &= lows - 1) {
        sum += weight[static_cast<std::size_t>(std::countr_zero(highs) << 4 | std::countr_zero(lows))];
      }
    }
    return sum;
  };
  // Each pair once, with how often it is seen.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen_often;
  auto cost = [&](std::uint64_t halves) {
    std::uint64_t sum = bytes_weight(halves) * bytes_weight(halves >> 32);
    for (const auto& [pair, often] : seen_often) sum += (pair & ~halves) == 0 ? often : 0;
    return static_cast<std::int64_t>(sum);
  };

  std::vector<std::uint64_t> groups;
  std::uint64_t every = 0;
  for (const auto& [first, second] : anchors) {
    // A substring of one byte stands before every second byte.
    const std::uint64_t any_second = 0xFFFF'FFFF'0000'0000;
    groups.push_back(second == 256 ? (halves_of(static_cast<unsigned>(first), 0) | any_second)
                                   : halves_of(static_cast<unsigned>(first), static_cast<unsigned>(second)));
    every |= groups.back();
  }
  std::erase_if(seen, [every](std::uint64_t pair) { return (pair & ~every) != 0; });  // no group could mark it
  std::sort(seen.begin(), seen.end());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (i == 0 || seen[i] != seen[i - 1]) seen_often.emplace_back(seen[i], 0);
    seen_often.back().second += typical_weight;
  }
  // The cost of each group and of each two joined, worked out again only
  // for a group just joined.
  const std::size_t count = groups.size();
  std::vector<std::int64_t> costs(count * (count + 1));
  auto alone = [&](std::size_t a) -> std::int64_t& { return costs[a * (count + 1) + count]; };
  auto together = [&](std::size_t a, std::size_t b) -> std::int64_t& {
    return costs[std::min(a, b) * (count + 1) + std::max(a, b)];
  };
  std::vector<bool> joined_away(count);
  for (std::size_t a = 0; a < count; ++a) {
    alone(a) = cost(groups[a]);
    for (std::size_t b = a + 1; b < count; ++b) together(a, b) = cost(groups[a] | groups[b]);
  }
  for (std::size_t left = count; left > 8; --left) {
    std::size_t best_a = count, best_b = count;
    std::int64_t best_added = 0;
    for (std::size_t a = 0; a < count; ++a) {
      for (std::size_t b = a + 1; b < count && !joined_away[a]; ++b) {
        const std::int64_t added = together(a, b) - alone(a) - alone(b);
        if (!joined_away[b] && (best_a == count || added < best_added)) {
          best_added = added;
          best_a = a;
          best_b = b;
        }
      }
    }
    groups[best_a] |= groups[best_b];
    alone(best_a) = together(best_a, best_b);
    joined_away[best_b] = true;
    for (std::size_t other = 0; other < count; ++other) {
      if (other != best_a && !joined_away[other]) together(best_a, other) = cost(groups[best_a] | groups[other]);
    }
  }

  for (std::size_t g = 0, bit = 1; g < count; ++g) {
    if (joined_away[g]) continue;
    for (std::size_t table = 0; table < nibble_groups_.size(); ++table) {
      for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        if (((groups[g] >> (16 * table + nibble)) & 1) == 0) continue;
        nibble_groups_[table][nibble] |= static_cast<std::uint8_t>(bit);
        nibble_groups_[table][nibble + 16] |= static_cast<std::uint8_t>(bit);
      }
    }
    bit <<= 1;
  }
}

SubstringSet::SubstringSet(std::span<const std::string_view> needles, const Lines& lines) {
  auto rarity = [common_to_rare = lines.CommonToRare](char c) {
    const std::size_t at = common_to_rare.find(c);
    return at == std::string_view::npos ? common_to_rare.size() : at;
  };
  const std::size_t count = std::min(needles.size(), kMaxNeedles);
  // The distinct anchors, each the first byte and 256 or the second.
  std::array<std::pair<int, int>, kMaxNeedles> anchors{};
  std::size_t anchor_count = 0;
  std::array<std::pair<int, int>, kMaxNeedles> keys{};  // each substring's
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view needle = needles[k];
    if (needle.empty()) continue;
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < needle.size(); ++i) {
      if (rarity(needle[i]) > rarity(needle[anchor])) anchor = i;
    }
    // The rarest byte with the rarer of its neighbours; the pair starts at
    // the first of the two.
    if (needle.size() > 1 && (anchor + 1 == needle.size() ||
                              (anchor > 0 && rarity(needle[anchor - 1]) > rarity(needle[anchor + 1])))) {
      --anchor;
    }
    const auto first = static_cast<unsigned char>(needle[anchor]);
    const int second = needle.size() > 1 ? static_cast<unsigned char>(needle[anchor + 1]) : 256;
    needles_[k] = Needle(needle, anchor);
    if (needle.find(kLineEnd) != std::string_view::npos) holding_line_end_ |= 1u << k;
    const std::pair<int, int> key{first, second};
    keys[k] = key;
    if (std::find(anchors.begin(), anchors.begin() + static_cast<std::ptrdiff_t>(anchor_count), key) ==
        anchors.begin() + static_cast<std::ptrdiff_t>(anchor_count)) {
      anchors[anchor_count++] = key;
    }
  }

  for (std::size_t k = 0; k < count; ++k) {
    if (needles[k].empty()) continue;
    const auto [first, second] = keys[k];
    by_first_[static_cast<std::size_t>(first)] |= 1u << k;
    for (int b = 0; b < 256; ++b) {
      if (second == 256 || second == b) by_second_[static_cast<std::size_t>(b)] |= 1u << k;
    }
  }

  std::sort(anchors.begin(), anchors.begin() + static_cast<std::ptrdiff_t>(anchor_count));
  GroupAnchors(std::span(anchors).first(anchor_count), lines);

  PlaceStraightPairs(needles.first(count), keys);

  mark_ = Marker::Fastest(*this);
}

}  // namespace orvanta
