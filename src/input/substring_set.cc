#include "input/substring_set.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "input/substring_set_testing.h"

// The byte shuffles of AVX2 are used where the processor has them, asked
// once at run time, and NEON's table lookups on every 64-bit ARM, which
// always has them, and on a 32-bit ARM whose kernel reports them (NEON is
// optional on ARMv7, so the build does not assume it); every other machine
// marks with plain code.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORVANTA_MARK_WITH_AVX2 1
#include <immintrin.h>
#endif
#if defined(__aarch64__)
#define ORVANTA_MARK_WITH_NEON 1
#define ORVANTA_NEON_TARGET
#include <arm_neon.h>
#elif defined(__arm__) && defined(__linux__) && defined(__ARM_FP) && defined(__GNUC__) && !defined(__clang__)
#define ORVANTA_MARK_WITH_NEON 1
#define ORVANTA_NEON_TARGET __attribute__((target("fpu=neon")))
#include <arm_neon.h>
#include <sys/auxv.h>
#endif

namespace orvanta {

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

// The ways of marking a window of 64 bytes.
struct Marker {
  using Marks = SubstringSet::Marks;

  // Byte by byte, through the tables of substrings by anchor byte: exact.
  static void Plain(const SubstringSet& set, const char* p, std::size_t windows, Marks* marks) {
    for (std::size_t w = 0; w < windows; ++w, p += SubstringSet::kWindow) {
      Marks window;
      for (std::size_t j = 0; j < SubstringSet::kWindow; ++j) {
        const auto first = static_cast<unsigned char>(p[j]);
        const auto second = static_cast<unsigned char>(p[j + 1]);
        window.Anchors |= std::uint64_t{(set.by_first_[first] & set.by_second_[second]) != 0} << j;
        window.LineEnds |= std::uint64_t{p[j] == SubstringSet::kLineEnd} << j;
      }
      marks[w] = window;
    }
  }

#if defined(ORVANTA_MARK_WITH_AVX2)
  // 32 places at a time: each half of each of the two bytes of a pair
  // picks, by a shuffle, the groups of anchor pairs that it may belong
  // to; a place where the four agree on a group may hold an anchor pair.
  // Whatever the number of substrings, this is the same four shuffles.
  // When no anchor pair holds a byte above 127, a byte's low half needs
  // no cutting out: a shuffle gives no group for such a byte.
  // (No lambdas or arrays of registers here: the one would not take the
  // function's target, the other was kept on the stack.)
  template <bool kSevenBitAnchors>
  __attribute__((target("avx2"))) static void WithAvx2(const SubstringSet& set, const char* p, std::size_t windows,
                                                        Marks* marks) {
#define ORVANTA_GROUP_TABLE(t) _mm256_load_si256(reinterpret_cast<const __m256i*>(set.nibble_groups_[t].data()))
    const __m256i first_low_groups = ORVANTA_GROUP_TABLE(0), first_high_groups = ORVANTA_GROUP_TABLE(1);
    const __m256i second_low_groups = ORVANTA_GROUP_TABLE(2), second_high_groups = ORVANTA_GROUP_TABLE(3);
#undef ORVANTA_GROUP_TABLE
    const __m256i low_half = _mm256_set1_epi8(0x0F);
    const __m256i line_end = _mm256_set1_epi8(SubstringSet::kLineEnd);
    const __m256i any_group = _mm256_set1_epi8(0x7F);
    for (const char* const end = p + windows * SubstringSet::kWindow; p != end; p += SubstringSet::kWindow, ++marks) {
      // Both halves written out, each half's marks stored as the low or
      // the high half of the window's (this is a little-endian machine).
#pragma GCC unroll 2
      for (std::size_t half = 0; half < SubstringSet::kWindow; half += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + half));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + half + 1));
        const __m256i first_low = kSevenBitAnchors ? first : _mm256_and_si256(first, low_half);
        const __m256i first_high = _mm256_and_si256(_mm256_srli_epi16(first, 4), low_half);
        const __m256i second_low = kSevenBitAnchors ? second : _mm256_and_si256(second, low_half);
        const __m256i second_high = _mm256_and_si256(_mm256_srli_epi16(second, 4), low_half);
        const __m256i groups = _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(first_low_groups, first_low),
                                                                 _mm256_shuffle_epi8(first_high_groups, first_high)),
                                                _mm256_and_si256(_mm256_shuffle_epi8(second_low_groups, second_low),
                                                                 _mm256_shuffle_epi8(second_high_groups, second_high)));
        // Any group raises the top bit of 0x7F.
        const auto anchors = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_adds_epu8(groups, any_group)));
        const auto ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, line_end)));
        std::memcpy(reinterpret_cast<char*>(&marks->Anchors) + half / 8, &anchors, sizeof anchors);
        std::memcpy(reinterpret_cast<char*>(&marks->LineEnds) + half / 8, &ends, sizeof ends);
      }
    }
  }
#endif

#if defined(ORVANTA_MARK_WITH_NEON)
  // As with AVX2, 16 places at a time, by table lookups of the halves of
  // each byte. ARMv7 has neither the 16-byte lookup nor the 16-byte
  // pairwise sum of 64-bit ARM, and does each as two 8-byte halves.
  // (No lambdas here: they would not take the functions' target on ARMv7.)
  ORVANTA_NEON_TARGET static uint8x16_t Lookup(uint8x16_t table, uint8x16_t index) {
#if defined(__aarch64__)
    return vqtbl1q_u8(table, index);
#else
    const uint8x8x2_t halves = {{vget_low_u8(table), vget_high_u8(table)}};
    return vcombine_u8(vtbl2_u8(halves, vget_low_u8(index)), vtbl2_u8(halves, vget_high_u8(index)));
#endif
  }
  ORVANTA_NEON_TARGET static uint8x16_t PairSums(uint8x16_t a, uint8x16_t b) {
#if defined(__aarch64__)
    return vpaddq_u8(a, b);
#else
    return vcombine_u8(vpadd_u8(vget_low_u8(a), vget_high_u8(a)), vpadd_u8(vget_low_u8(b), vget_high_u8(b)));
#endif
  }

  ORVANTA_NEON_TARGET static std::uint64_t Bits(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
    // Of four masks of 0x00 and 0xFF, one bit for each byte, in order.
    const uint8x16_t bit = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t sum01 = PairSums(vandq_u8(m0, bit), vandq_u8(m1, bit));
    const uint8x16_t sum23 = PairSums(vandq_u8(m2, bit), vandq_u8(m3, bit));
    const uint8x16_t sum = PairSums(sum01, sum23);
    return vgetq_lane_u64(vreinterpretq_u64_u8(PairSums(sum, sum)), 0);
  }

  ORVANTA_NEON_TARGET static void WithNeon(const SubstringSet& set, const char* p, std::size_t windows,
                                           Marks* marks) {
    const uint8x16_t first_low_groups = vld1q_u8(set.nibble_groups_[0].data());
    const uint8x16_t first_high_groups = vld1q_u8(set.nibble_groups_[1].data());
    const uint8x16_t second_low_groups = vld1q_u8(set.nibble_groups_[2].data());
    const uint8x16_t second_high_groups = vld1q_u8(set.nibble_groups_[3].data());
    const uint8x16_t low_half = vdupq_n_u8(0x0F);
    const uint8x16_t line_end = vdupq_n_u8(static_cast<std::uint8_t>(SubstringSet::kLineEnd));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
    for (std::size_t w = 0; w < windows; ++w, bytes += SubstringSet::kWindow) {
      uint8x16_t anchors[4], ends[4];
      for (std::size_t q = 0; q < 4; ++q) {
        const uint8x16_t first = vld1q_u8(bytes + 16 * q);
        const uint8x16_t second = vld1q_u8(bytes + 16 * q + 1);
        const uint8x16_t first_low = vandq_u8(first, low_half), first_high = vshrq_n_u8(first, 4);
        const uint8x16_t second_low = vandq_u8(second, low_half), second_high = vshrq_n_u8(second, 4);
        const uint8x16_t groups =
            vandq_u8(vandq_u8(Lookup(first_low_groups, first_low), Lookup(first_high_groups, first_high)),
                     vandq_u8(Lookup(second_low_groups, second_low), Lookup(second_high_groups, second_high)));
        anchors[q] = vtstq_u8(groups, groups);
        ends[q] = vceqq_u8(first, line_end);
      }
      marks[w].Anchors = Bits(anchors[0], anchors[1], anchors[2], anchors[3]);
      marks[w].LineEnds = Bits(ends[0], ends[1], ends[2], ends[3]);
    }
  }
#endif

  static bool HasAvx2() {
#if defined(ORVANTA_MARK_WITH_AVX2)
    __builtin_cpu_init();  // sets may be made before main, perhaps before the processor was asked
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
  }

  static bool HasNeon() {
#if defined(ORVANTA_MARK_WITH_NEON) && defined(__aarch64__)
    return true;
#elif defined(ORVANTA_MARK_WITH_NEON)
    return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#else
    return false;
#endif
  }

  // Whether no anchor pair holds a byte above 127, which spares the AVX2
  // marking a step. A substring of one byte stands under every second
  // byte, those above 127 too.
  static bool SevenBitAnchors(const SubstringSet& set) {
    const auto none = [](std::span<const std::uint32_t> substrings) {
      return std::all_of(substrings.begin(), substrings.end(), [](std::uint32_t bits) { return bits == 0; });
    };
    return none(std::span(set.by_first_).subspan(128)) && none(std::span(set.by_second_).subspan(128));
  }

  // The fastest code that marks `set`'s anchors on this processor.
  static SubstringSet::MarkFunction Fastest([[maybe_unused]] const SubstringSet& set) {
#if defined(ORVANTA_MARK_WITH_NEON)
    if (HasNeon()) return &WithNeon;
#endif
#if defined(ORVANTA_MARK_WITH_AVX2)
    if (HasAvx2()) return SevenBitAnchors(set) ? &WithAvx2<true> : &WithAvx2<false>;
#endif
    return &Plain;
  }

  // The code that marks `set`'s anchors the way asked, plainly where that
  // does not run.
  static SubstringSet::MarkFunction For([[maybe_unused]] const SubstringSet& set, testing::Marking marking) {
#if defined(ORVANTA_MARK_WITH_NEON)
    if (marking == testing::Marking::kNeon && HasNeon()) return &WithNeon;
#endif
#if defined(ORVANTA_MARK_WITH_AVX2)
    if (marking == testing::Marking::kAvx2 && HasAvx2()) {
      return SevenBitAnchors(set) ? &WithAvx2<true> : &WithAvx2<false>;
    }
#endif
    return &Plain;
  }

  static void Use(SubstringSet& set, testing::Marking marking) { set.mark_ = For(set, marking); }

  static testing::Marking Of(const SubstringSet& set) {
#if defined(ORVANTA_MARK_WITH_AVX2)
    if (set.mark_ == &WithAvx2<true> || set.mark_ == &WithAvx2<false>) return testing::Marking::kAvx2;
#endif
#if defined(ORVANTA_MARK_WITH_NEON)
    if (set.mark_ == &WithNeon) return testing::Marking::kNeon;
#endif
    return testing::Marking::kPlain;
  }
};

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

// For the tests and the benchmarks.
namespace testing {

bool Runs(Marking marking) {
  switch (marking) {
    case Marking::kPlain:
      return true;
    case Marking::kAvx2:
      return Marker::HasAvx2();
    case Marking::kNeon:
      return Marker::HasNeon();
  }
  return false;
}

std::vector<Marking> MarkingsRun() {
  std::vector<Marking> markings;
  for (const Marking marking : kEveryMarking) {
    if (Runs(marking)) markings.push_back(marking);
  }
  return markings;
}

Marking Fastest() {
  return Runs(Marking::kNeon) ? Marking::kNeon : Runs(Marking::kAvx2) ? Marking::kAvx2 : Marking::kPlain;
}

const char* MarkingName(Marking marking) {
  switch (marking) {
    case Marking::kPlain:
      return "plain";
    case Marking::kAvx2:
      return "AVX2";
    case Marking::kNeon:
      return "NEON";
  }
  return "?";
}

SubstringSet Remarked(const SubstringSet& set, Marking marking) {
  SubstringSet remarked = set;
  Marker::Use(remarked, marking);
  return remarked;
}

Marking MarkingOf(const SubstringSet& set) { return Marker::Of(set); }

}  // namespace testing
}  // namespace orvanta
