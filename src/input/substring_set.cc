#include "input/substring_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "input/substring_set_making.h"
#include "input/substring_set_marking.h"
#include "input/substring_set_walk.h"

namespace orvanta {
namespace {

using substring_set_making::Anchor;
using substring_set_making::ByteWeights;
using substring_set_walk::PieceKey;

// How often each piece of three bytes of the substrings stands in a
// sample of the lines: one pass over the sample, which looks a piece up
// only where its first two bytes begin one of the substrings' pieces.
class PieceCounts {
 public:
  PieceCounts(std::span<const std::string_view> needles, std::string_view sample) {
    std::size_t pieces = 0;
    for (const std::string_view needle : needles) pieces += needle.size() > 2 ? needle.size() - 2 : 0;
    slots_.assign(std::bit_ceil(std::max<std::size_t>(64, 4 * pieces)), Slot{});
    shift_ = 32 - std::countr_zero(slots_.size());
    std::vector<std::uint64_t> begun(std::size_t{1} << 10);  // a bit for each pair of bytes
    for (const std::string_view needle : needles) {
      for (std::size_t at = 0; at + 3 <= needle.size(); ++at) {
        const std::uint32_t key = PieceKey(needle.data() + at);
        SlotOf(key).Key = key;
        begun[(key & 0xFFFF) >> 6] |= std::uint64_t{1} << (key & 63);
      }
    }
    for (std::size_t at = 0; at + 3 <= sample.size(); ++at) {
      const std::uint32_t pair = substring_set_walk::PairKey(sample.data() + at);
      if (((begun[pair >> 6] >> (pair & 63)) & 1) == 0) continue;
      Slot& slot = SlotOf(PieceKey(sample.data() + at));
      slot.Count += slot.Key != Slot::kEmpty;
    }
  }

  // Of a piece of a substring.
  std::uint32_t Of(const char* piece) const { return slots_[Find(PieceKey(piece))].Count; }

 private:
  struct Slot {
    static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};  // above every piece's key
    std::uint32_t Key = kEmpty;
    std::uint32_t Count = 0;
  };

  // Where `key` is, or the empty slot where it would go: the table is
  // kept at most a quarter full.
  std::size_t Find(std::uint32_t key) const {
    std::size_t at = (key * 0x9E3779B1u) >> shift_;
    while (slots_[at].Key != key && slots_[at].Key != Slot::kEmpty) at = (at + 1) & (slots_.size() - 1);
    return at;
  }
  Slot& SlotOf(std::uint32_t key) { return slots_[Find(key)]; }

  std::vector<Slot> slots_;
  int shift_ = 0;
};

// How rare the piece of three bytes at `piece` is: how often the sample
// holds it, then how common its bytes are. The smaller, the rarer.
std::pair<std::uint32_t, std::uint64_t> Rarity(const char* piece, const PieceCounts& counts,
                                               const ByteWeights& weights) {
  std::uint64_t weight = 1;
  for (int i = 0; i < 3; ++i) weight *= weights[static_cast<unsigned char>(piece[i])];
  return {counts.Of(piece), weight};
}

// Where the anchor of `needle` begins: at its rarest piece of three bytes,
// the first of them if several; a shorter substring at its start.
std::size_t AnchorOf(std::string_view needle, const PieceCounts& counts, const ByteWeights& weights) {
  std::size_t rarest = 0;
  for (std::size_t at = 1; at + 3 <= needle.size(); ++at) {
    if (Rarity(needle.data() + at, counts, weights) < Rarity(needle.data() + rarest, counts, weights)) rarest = at;
  }
  return rarest;
}

// The anchor at `anchor` of `needle`: its three bytes, 256 for any past
// the substring's end.
Anchor AnchorAt(std::string_view needle, std::size_t anchor) {
  Anchor bytes;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = anchor + i < needle.size() ? static_cast<unsigned char>(needle[anchor + i]) : 256;
  }
  return bytes;
}

// The distinct anchors of the substrings that are not empty, in order.
std::vector<Anchor> DistinctAnchors(std::span<const std::string_view> needles, std::span<const Anchor> keys) {
  std::vector<Anchor> anchors;
  for (std::size_t k = 0; k < needles.size(); ++k) {
    if (!needles[k].empty()) anchors.push_back(keys[k]);
  }
  std::sort(anchors.begin(), anchors.end());
  anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
  return anchors;
}

}  // namespace

SubstringSet::Needle::Needle(std::string_view needle, std::size_t anchor)
    : Bytes(needle.data()), Size(needle.size()), AnchorOffset(anchor), Reach(needle.size() - anchor) {
  char head[16] = {};
  char mask[16] = {};
  for (std::size_t i = 0; i < std::min<std::size_t>(Size, 16); ++i) {
    head[i] = Bytes[i];
    mask[i] = '\xFF';
  }
  using substring_set_walk::Load;
  Head = {Load<std::uint64_t>(head), Load<std::uint64_t>(head + 8)};
  HeadMask = {Load<std::uint64_t>(mask), Load<std::uint64_t>(mask + 8)};
}

SubstringSet::SubstringSet(std::span<const std::string_view> needles, const Lines& lines) {
  const std::span<const std::string_view> taken = needles.first(std::min(needles.size(), kMaxNeedles));
  Making making(*this);
  const Making::Anchors keys = making.AnchorNeedles(taken, lines);
  making.TableAnchorBytes(taken, keys);
  making.GroupAnchors(DistinctAnchors(taken, keys), lines);
  making.PlaceStraightPairs(taken, keys);
  mark_ = Marker::Fastest(*this);
}

substring_set_making::ByteWeights substring_set_making::WeighBytes(std::string_view common_to_rare) {
  ByteWeights weights;
  weights.fill(1);
  const std::size_t named = common_to_rare.size();
  for (std::size_t at = named; at-- > 0;) weights[static_cast<unsigned char>(common_to_rare[at])] = named + 1 - at;
  return weights;
}

SubstringSet::Making::Anchors SubstringSet::Making::AnchorNeedles(std::span<const std::string_view> needles,
                                                                  const Lines& lines) {
  const PieceCounts counts(needles, lines.Sample);
  const ByteWeights weights = substring_set_making::WeighBytes(lines.CommonToRare);
  Anchors keys{};
  for (std::size_t k = 0; k < needles.size(); ++k) {
    const std::string_view needle = needles[k];
    if (needle.empty()) continue;
    const std::size_t anchor = AnchorOf(needle, counts, weights);
    set_.needles_[k] = Needle(needle, anchor);
    if (needle.find(kLineEnd) != std::string_view::npos) set_.holding_line_end_ |= 1u << k;
    keys[k] = AnchorAt(needle, anchor);
  }
  return keys;
}

void SubstringSet::Making::TableAnchorBytes(std::span<const std::string_view> needles, const Anchors& keys) {
  const std::array<std::array<std::uint32_t, 256>*, 3> tables = {&set_.by_first_, &set_.by_second_, &set_.by_third_};
  for (std::size_t k = 0; k < needles.size(); ++k) {
    if (needles[k].empty()) continue;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      for (int b = 0; b < 256; ++b) {
        if (keys[k][i] == 256 || keys[k][i] == b) (*tables[i])[static_cast<std::size_t>(b)] |= 1u << k;
      }
    }
  }
}

}  // namespace orvanta
