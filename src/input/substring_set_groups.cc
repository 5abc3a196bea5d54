// The anchor pairs in eight groups, for marking with byte shuffles.
#include "input/substring_set.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

#include "input/substring_set_making.h"

namespace orvanta {
namespace {

// A group's halves: sixteen bits each for the values of the first byte's
// low and high half, then the second's, that its pairs have. A group
// marks a pair whose four halves it has.
std::uint64_t HalvesOf(unsigned first, unsigned second) {
  return std::uint64_t{1} << (first & 15) | std::uint64_t{1} << (16 + (first >> 4)) |
         std::uint64_t{1} << (32 + (second & 15)) | std::uint64_t{1} << (48 + (second >> 4));
}

// Each anchor pair's halves, a group of its own. A substring of one byte
// stands before every second byte.
std::vector<std::uint64_t> GroupEach(std::span<const std::pair<int, int>> anchors) {
  constexpr std::uint64_t kAnySecond = 0xFFFF'FFFF'0000'0000;
  std::vector<std::uint64_t> groups;
  for (const auto& [first, second] : anchors) {
    groups.push_back(second == 256 ? (HalvesOf(static_cast<unsigned>(first), 0) | kAnySecond)
                                   : HalvesOf(static_cast<unsigned>(first), static_cast<unsigned>(second)));
  }
  return groups;
}

// The typical text's pairs that are no anchor pair, by their halves.
std::vector<std::uint64_t> UnanchoredPairs(std::string_view typical, const std::array<std::uint32_t, 256>& by_first,
                                           const std::array<std::uint32_t, 256>& by_second) {
  std::vector<std::uint64_t> pairs;
  for (std::size_t i = 0; i + 1 < typical.size(); ++i) {
    const auto first = static_cast<unsigned char>(typical[i]);
    const auto second = static_cast<unsigned char>(typical[i + 1]);
    if ((by_first[first] & by_second[second]) == 0) pairs.push_back(HalvesOf(first, second));
  }
  return pairs;
}

// What a group costs: how much it marks that is no anchor pair, the
// typical text's pairs above all, then pairs by how common their bytes
// are.
class GroupCost {
 public:
  // A byte that `common_to_rare` names weighs more the more common it is;
  // one it leaves out weighs one. A typical pair outweighs any two bytes.
  explicit GroupCost(std::string_view common_to_rare) {
    const std::uint64_t named = common_to_rare.size();
    weight_.fill(1);
    for (std::size_t at = named; at-- > 0;) weight_[static_cast<unsigned char>(common_to_rare[at])] = named + 1 - at;
    typical_weight_ = 64 * (named + 1) * (named + 1);
  }

  // Counts each of `typical` pairs once, with how often it is seen, but
  // those no group within `every` could mark.
  void CountTypical(std::vector<std::uint64_t> typical, std::uint64_t every) {
    std::erase_if(typical, [every](std::uint64_t pair) { return (pair & ~every) != 0; });
    std::sort(typical.begin(), typical.end());
    for (std::size_t i = 0; i < typical.size(); ++i) {
      if (i == 0 || typical[i] != typical[i - 1]) seen_often_.emplace_back(typical[i], 0);
      seen_often_.back().second += typical_weight_;
    }
  }

  std::int64_t operator()(std::uint64_t halves) const {
    std::uint64_t sum = BytesWeight(halves) * BytesWeight(halves >> 32);
    for (const auto& [pair, often] : seen_often_) sum += (pair & ~halves) == 0 ? often : 0;
    return static_cast<std::int64_t>(sum);
  }

 private:
  // Of the byte whose halves are in the low 32 bits.
  std::uint64_t BytesWeight(std::uint64_t halves) const {
    std::uint64_t sum = 0;
    for (std::uint64_t highs = (halves >> 16) & 0xFFFF; highs != 0; highs &= highs - 1) {
      for (std::uint64_t lows = halves & 0xFFFF; lows != 0; lows &= lows - 1) {
        sum += weight_[static_cast<std::size_t>(std::countr_zero(highs) << 4 | std::countr_zero(lows))];
      }
    }
    return sum;
  }

  std::array<std::uint64_t, 256> weight_;
  std::uint64_t typical_weight_ = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> seen_often_;  // each pair once, with how often
};

// Groups joined two at a time, each time the two whose join costs least
// above what the two cost alone. The cost of each group and of each two
// joined is worked out again only for a group just joined.
class GroupJoining {
 public:
  GroupJoining(std::vector<std::uint64_t> groups, const GroupCost& cost)
      : groups_(std::move(groups)), count_(groups_.size()), cost_(cost), costs_(count_ * (count_ + 1)),
        joined_away_(count_) {
    for (std::size_t a = 0; a < count_; ++a) {
      Alone(a) = cost_(groups_[a]);
      for (std::size_t b = a + 1; b < count_; ++b) Together(a, b) = cost_(groups_[a] | groups_[b]);
    }
  }

  void JoinDownTo(std::size_t kept) {
    for (std::size_t left = count_; left > kept; --left) {
      const auto [a, b] = CheapestJoin();
      Join(a, b);
    }
  }

  // The groups left, in their order.
  std::vector<std::uint64_t> Left() const {
    std::vector<std::uint64_t> left;
    for (std::size_t g = 0; g < count_; ++g) {
      if (!joined_away_[g]) left.push_back(groups_[g]);
    }
    return left;
  }

 private:
  std::int64_t& Alone(std::size_t a) { return costs_[a * (count_ + 1) + count_]; }
  std::int64_t& Together(std::size_t a, std::size_t b) {
    return costs_[std::min(a, b) * (count_ + 1) + std::max(a, b)];
  }

  // The first two groups left whose join adds least.
  std::pair<std::size_t, std::size_t> CheapestJoin() {
    std::size_t best_a = count_, best_b = count_;
    std::int64_t best_added = 0;
    for (std::size_t a = 0; a < count_; ++a) {
      for (std::size_t b = a + 1; b < count_ && !joined_away_[a]; ++b) {
        const std::int64_t added = Together(a, b) - Alone(a) - Alone(b);
        if (!joined_away_[b] && (best_a == count_ || added < best_added)) {
          best_added = added;
          best_a = a;
          best_b = b;
        }
      }
    }
    return {best_a, best_b};
  }

  void Join(std::size_t a, std::size_t b) {
    groups_[a] |= groups_[b];
    Alone(a) = Together(a, b);
    joined_away_[b] = true;
    for (std::size_t other = 0; other < count_; ++other) {
      if (other != a && !joined_away_[other]) Together(a, other) = cost_(groups_[a] | groups_[other]);
    }
  }

  std::vector<std::uint64_t> groups_;
  std::size_t count_;
  const GroupCost& cost_;
  std::vector<std::int64_t> costs_;
  std::vector<bool> joined_away_;
};

}  // namespace

// Eight groups: a pair each when there are no more, otherwise groups
// joined two at a time, each time the two whose join marks least that is
// no anchor pair. A group marks every pair of the halves of bytes its
// pairs have, so pairs that share a byte or a half go well together.
void SubstringSet::Making::GroupAnchors(std::span<const std::pair<int, int>> anchors, const Lines& lines) {
  std::vector<std::uint64_t> groups = GroupEach(anchors);
  std::uint64_t every = 0;
  for (const std::uint64_t group : groups) every |= group;
  GroupCost cost(lines.CommonToRare);
  cost.CountTypical(UnanchoredPairs(lines.Typical, set_.by_first_, set_.by_second_), every);
  GroupJoining joining(std::move(groups), cost);
  joining.JoinDownTo(8);
  FillNibbleGroups(joining.Left());
}

// Group g is bit g, at each half that it has, in the tables of each half
// and twice over.
void SubstringSet::Making::FillNibbleGroups(std::span<const std::uint64_t> groups) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto bit = static_cast<std::uint8_t>(1u << g);
    for (std::size_t table = 0; table < set_.nibble_groups_.size(); ++table) {
      for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        if (((groups[g] >> (16 * table + nibble)) & 1) == 0) continue;
        set_.nibble_groups_[table][nibble] |= bit;
        set_.nibble_groups_[table][nibble + 16] |= bit;
      }
    }
  }
}

}  // namespace orvanta
