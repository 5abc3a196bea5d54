// The anchors in eight groups, for marking with byte shuffles.
#include "input/substring_set.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

#include "input/substring_set_making.h"

namespace orvanta {

using substring_set_making::Anchor;
using substring_set_making::Halves;

substring_set_making::Halves& substring_set_making::Halves::operator|=(const Halves& other) {
  for (std::size_t i = 0; i < OfByte.size(); ++i) OfByte[i] |= other.OfByte[i];
  return *this;
}

bool substring_set_making::Halves::Within(const Halves& other) const {
  return ((OfByte[0] & ~other.OfByte[0]) | (OfByte[1] & ~other.OfByte[1]) | (OfByte[2] & ~other.OfByte[2])) == 0;
}

namespace {

Halves Joined(Halves a, const Halves& b) { return a |= b; }

// The halves of an anchor's bytes; a byte of any value has all of them.
Halves HalvesOf(const Anchor& anchor) {
  Halves halves;
  for (std::size_t i = 0; i < anchor.size(); ++i) {
    const auto byte = static_cast<unsigned>(anchor[i]);
    halves.OfByte[i] = anchor[i] == 256 ? ~std::uint32_t{0} : (1u << (byte & 15) | 1u << (16 + (byte >> 4)));
  }
  return halves;
}

// Each anchor's halves, a group of its own.
std::vector<Halves> GroupEach(std::span<const Anchor> anchors) {
  std::vector<Halves> groups;
  for (const auto& anchor : anchors) groups.push_back(HalvesOf(anchor));
  return groups;
}

// The typical text's pieces of three bytes that are no anchor, by their
// halves.
std::vector<Halves> UnanchoredPieces(std::string_view typical, const std::array<std::uint32_t, 256>& by_first,
                                     const std::array<std::uint32_t, 256>& by_second,
                                     const std::array<std::uint32_t, 256>& by_third) {
  std::vector<Halves> pieces;
  for (std::size_t i = 0; i + 2 < typical.size(); ++i) {
    const auto first = static_cast<unsigned char>(typical[i]);
    const auto second = static_cast<unsigned char>(typical[i + 1]);
    const auto third = static_cast<unsigned char>(typical[i + 2]);
    if ((by_first[first] & by_second[second] & by_third[third]) != 0) continue;
    pieces.push_back(HalvesOf({first, second, third}));
  }
  return pieces;
}

// What a group costs: how much it marks that is no anchor, the typical
// text's pieces above all, then pieces by how common their bytes are.
class GroupCost {
 public:
  // A typical piece outweighs any three bytes.
  explicit GroupCost(std::string_view common_to_rare) : weight_(substring_set_making::WeighBytes(common_to_rare)) {
    const std::uint64_t heaviest = common_to_rare.size() + 1;
    typical_weight_ = 64 * heaviest * heaviest * heaviest;
  }

  // Counts each of `typical` pieces once, with how often it is seen, but
  // those no group within `every` could mark.
  void CountTypical(std::vector<Halves> typical, const Halves& every) {
    std::erase_if(typical, [&every](const Halves& piece) { return !piece.Within(every); });
    std::sort(typical.begin(), typical.end());
    for (std::size_t i = 0; i < typical.size(); ++i) {
      if (i == 0 || typical[i] != typical[i - 1]) seen_often_.emplace_back(typical[i], 0);
      seen_often_.back().second += typical_weight_;
    }
  }

  std::int64_t operator()(const Halves& halves) const {
    std::uint64_t sum = BytesWeight(halves, 0) * BytesWeight(halves, 1) * BytesWeight(halves, 2);
    for (const auto& [piece, often] : seen_often_) sum += piece.Within(halves) ? often : 0;
    return static_cast<std::int64_t>(sum);
  }

 private:
  // Of the bytes whose halves are the group's for byte `i` of an anchor.
  std::uint64_t BytesWeight(const Halves& halves, std::size_t i) const {
    std::uint64_t sum = 0;
    for (std::uint32_t highs = halves.OfByte[i] >> 16; highs != 0; highs &= highs - 1) {
      for (std::uint32_t lows = halves.OfByte[i] & 0xFFFF; lows != 0; lows &= lows - 1) {
        sum += weight_[static_cast<std::size_t>(std::countr_zero(highs) << 4 | std::countr_zero(lows))];
      }
    }
    return sum;
  }

  substring_set_making::ByteWeights weight_;
  std::uint64_t typical_weight_ = 0;
  std::vector<std::pair<Halves, std::uint64_t>> seen_often_;  // each piece once, with how often
};

// Groups joined two at a time, each time the two whose join costs least
// above what the two cost alone. The cost of each group and of each two
// joined is worked out again only for a group just joined.
class GroupJoining {
 public:
  GroupJoining(std::vector<Halves> groups, const GroupCost& cost)
      : groups_(std::move(groups)), count_(groups_.size()), cost_(cost), costs_(count_ * (count_ + 1)),
        joined_away_(count_) {
    for (std::size_t a = 0; a < count_; ++a) {
      Alone(a) = cost_(groups_[a]);
      for (std::size_t b = a + 1; b < count_; ++b) Together(a, b) = cost_(Joined(groups_[a], groups_[b]));
    }
  }

  void JoinDownTo(std::size_t kept) {
    for (std::size_t left = count_; left > kept; --left) {
      const auto [a, b] = CheapestJoin();
      Join(a, b);
    }
  }

  // The groups left, in their order.
  std::vector<Halves> Left() const {
    std::vector<Halves> left;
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
      if (other != a && !joined_away_[other]) Together(a, other) = cost_(Joined(groups_[a], groups_[other]));
    }
  }

  std::vector<Halves> groups_;
  std::size_t count_;
  const GroupCost& cost_;
  std::vector<std::int64_t> costs_;
  std::vector<bool> joined_away_;
};

}  // namespace

// Eight groups: an anchor each when there are no more, otherwise groups
// joined two at a time, each time the two whose join marks least that is
// no anchor. A group marks every piece of the halves of bytes its anchors
// have, so anchors that share a byte or a half go well together.
void SubstringSet::Making::GroupAnchors(std::span<const Anchor> anchors, const Lines& lines) {
  std::vector<Halves> groups = GroupEach(anchors);
  Halves every;
  for (const Halves& group : groups) every |= group;
  GroupCost cost(lines.CommonToRare);
  cost.CountTypical(UnanchoredPieces(lines.Typical, set_.by_first_, set_.by_second_, set_.by_third_), every);
  GroupJoining joining(std::move(groups), cost);
  joining.JoinDownTo(8);
  FillNibbleGroups(joining.Left());
}

// Group g is bit g, at each half that it has, in the tables of each half
// and twice over.
void SubstringSet::Making::FillNibbleGroups(std::span<const Halves> groups) {
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto bit = static_cast<std::uint8_t>(1u << g);
    for (std::size_t table = 0; table < set_.nibble_groups_.size(); ++table) {
      for (std::size_t nibble = 0; nibble < 16; ++nibble) {
        if (((groups[g].OfByte[table / 2] >> (16 * (table % 2) + nibble)) & 1) == 0) continue;
        set_.nibble_groups_[table][nibble] |= bit;
        set_.nibble_groups_[table][nibble + 16] |= bit;
      }
    }
  }
}

}  // namespace orvanta
