#include "input/substring_set.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "input/substring_set_making.h"
#include "input/substring_set_marking.h"
#include "input/substring_set_walk.h"

namespace orvanta {
namespace {

// How rare `c` is in the lines: its place in `common_to_rare`, or past
// every byte named there.
std::size_t Rarity(std::string_view common_to_rare, char c) {
  const std::size_t at = common_to_rare.find(c);
  return at == std::string_view::npos ? common_to_rare.size() : at;
}

// The place of the rarest byte of `needle`, the first of them if several.
std::size_t RarestByte(std::string_view needle, std::string_view common_to_rare) {
  std::size_t rarest = 0;
  for (std::size_t i = 1; i < needle.size(); ++i) {
    if (Rarity(common_to_rare, needle[i]) > Rarity(common_to_rare, needle[rarest])) rarest = i;
  }
  return rarest;
}

// Where the anchor pair of `needle` begins: its rarest byte with the rarer
// of its neighbours, the pair starting at the first of the two.
std::size_t AnchorOf(std::string_view needle, std::string_view common_to_rare) {
  const std::size_t rarest = RarestByte(needle, common_to_rare);
  if (needle.size() == 1) return rarest;
  const bool last = rarest + 1 == needle.size();
  const bool rarer_before = rarest > 0 && !last &&
                            Rarity(common_to_rare, needle[rarest - 1]) > Rarity(common_to_rare, needle[rarest + 1]);
  return last || rarer_before ? rarest - 1 : rarest;
}

// The anchor pair at `anchor` of `needle`: its first byte and its second,
// or 256 for any when the substring is one byte.
std::pair<int, int> PairAt(std::string_view needle, std::size_t anchor) {
  const int second = needle.size() > 1 ? static_cast<unsigned char>(needle[anchor + 1]) : 256;
  return {static_cast<unsigned char>(needle[anchor]), second};
}

// The distinct anchor pairs of the substrings that are not empty, in order.
std::vector<std::pair<int, int>> DistinctAnchors(std::span<const std::string_view> needles,
                                                 std::span<const std::pair<int, int>> keys) {
  std::vector<std::pair<int, int>> anchors;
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
  const Making::AnchorPairs keys = making.AnchorNeedles(taken, lines.CommonToRare);
  making.TableAnchorBytes(taken, keys);
  making.GroupAnchors(DistinctAnchors(taken, keys), lines);
  making.PlaceStraightPairs(taken, keys);
  mark_ = Marker::Fastest(*this);
}

SubstringSet::Making::AnchorPairs SubstringSet::Making::AnchorNeedles(std::span<const std::string_view> needles,
                                                      std::string_view common_to_rare) {
  AnchorPairs keys{};
  for (std::size_t k = 0; k < needles.size(); ++k) {
    const std::string_view needle = needles[k];
    if (needle.empty()) continue;
    const std::size_t anchor = AnchorOf(needle, common_to_rare);
    set_.needles_[k] = Needle(needle, anchor);
    if (needle.find(kLineEnd) != std::string_view::npos) set_.holding_line_end_ |= 1u << k;
    keys[k] = PairAt(needle, anchor);
  }
  return keys;
}

void SubstringSet::Making::TableAnchorBytes(std::span<const std::string_view> needles, const AnchorPairs& keys) {
  for (std::size_t k = 0; k < needles.size(); ++k) {
    if (needles[k].empty()) continue;
    const auto [first, second] = keys[k];
    set_.by_first_[static_cast<std::size_t>(first)] |= 1u << k;
    for (int b = 0; b < 256; ++b) {
      if (second == 256 || second == b) set_.by_second_[static_cast<std::size_t>(b)] |= 1u << k;
    }
  }
}

}  // namespace orvanta
