// The NEON marking, built for ARM and chosen where the processor has it.
#include "input/substring_set_marking.h"

#if defined(ORVANTA_MARK_WITH_NEON)

#include <arm_neon.h>
#if !defined(__aarch64__)
#include <sys/auxv.h>
#endif

#include <cstdint>

// On 32-bit ARM NEON is optional (ARMv6 has none, ARMv7 may lack it), so
// only this code may use it.
#if defined(__aarch64__)
#define ORVANTA_NEON_TARGET
#else
#define ORVANTA_NEON_TARGET __attribute__((target("fpu=neon")))
#endif

namespace orvanta {
namespace {

// As with AVX2, 16 places at a time, by table lookups of the halves of
// each byte. 32-bit ARM has neither the 16-byte lookup nor the 16-byte
// pairwise sum of 64-bit ARM, and does each as two 8-byte halves.
// (No lambdas here: they would not take the functions' target on 32-bit ARM.)
ORVANTA_NEON_TARGET uint8x16_t Lookup(uint8x16_t table, uint8x16_t index) {
#if defined(__aarch64__)
  return vqtbl1q_u8(table, index);
#else
  const uint8x8x2_t halves = {{vget_low_u8(table), vget_high_u8(table)}};
  return vcombine_u8(vtbl2_u8(halves, vget_low_u8(index)), vtbl2_u8(halves, vget_high_u8(index)));
#endif
}

ORVANTA_NEON_TARGET uint8x16_t PairSums(uint8x16_t a, uint8x16_t b) {
#if defined(__aarch64__)
  return vpaddq_u8(a, b);
#else
  return vcombine_u8(vpadd_u8(vget_low_u8(a), vget_high_u8(a)), vpadd_u8(vget_low_u8(b), vget_high_u8(b)));
#endif
}

// Of four masks of 0x00 and 0xFF, one bit for each byte, in order.
ORVANTA_NEON_TARGET std::uint64_t Bits(uint8x16_t m0, uint8x16_t m1, uint8x16_t m2, uint8x16_t m3) {
  const uint8x16_t bit = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t sum01 = PairSums(vandq_u8(m0, bit), vandq_u8(m1, bit));
  const uint8x16_t sum23 = PairSums(vandq_u8(m2, bit), vandq_u8(m3, bit));
  const uint8x16_t sum = PairSums(sum01, sum23);
  return vgetq_lane_u64(vreinterpretq_u64_u8(PairSums(sum, sum)), 0);
}

}  // namespace

ORVANTA_NEON_TARGET void Marker::WithNeon(const SubstringSet& set, const char* p, std::size_t windows,
                                          Marks* marks) {
  const uint8x16_t first_low_groups = vld1q_u8(set.nibble_groups_[0].data());
  const uint8x16_t first_high_groups = vld1q_u8(set.nibble_groups_[1].data());
  const uint8x16_t second_low_groups = vld1q_u8(set.nibble_groups_[2].data());
  const uint8x16_t second_high_groups = vld1q_u8(set.nibble_groups_[3].data());
  const uint8x16_t third_low_groups = vld1q_u8(set.nibble_groups_[4].data());
  const uint8x16_t third_high_groups = vld1q_u8(set.nibble_groups_[5].data());
  const uint8x16_t low_half = vdupq_n_u8(0x0F);
  const uint8x16_t line_end = vdupq_n_u8(static_cast<std::uint8_t>(SubstringSet::kLineEnd));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
  for (std::size_t w = 0; w < windows; ++w, bytes += SubstringSet::kWindow) {
    uint8x16_t anchors[4], ends[4];
    for (std::size_t q = 0; q < 4; ++q) {
      const uint8x16_t first = vld1q_u8(bytes + 16 * q);
      const uint8x16_t second = vld1q_u8(bytes + 16 * q + 1);
      const uint8x16_t third = vld1q_u8(bytes + 16 * q + 2);
      const uint8x16_t first_low = vandq_u8(first, low_half), first_high = vshrq_n_u8(first, 4);
      const uint8x16_t second_low = vandq_u8(second, low_half), second_high = vshrq_n_u8(second, 4);
      const uint8x16_t third_low = vandq_u8(third, low_half), third_high = vshrq_n_u8(third, 4);
      const uint8x16_t first_groups =
          vandq_u8(Lookup(first_low_groups, first_low), Lookup(first_high_groups, first_high));
      const uint8x16_t second_groups =
          vandq_u8(Lookup(second_low_groups, second_low), Lookup(second_high_groups, second_high));
      const uint8x16_t third_groups =
          vandq_u8(Lookup(third_low_groups, third_low), Lookup(third_high_groups, third_high));
      const uint8x16_t groups = vandq_u8(vandq_u8(first_groups, second_groups), third_groups);
      anchors[q] = vtstq_u8(groups, groups);
      ends[q] = vceqq_u8(first, line_end);
    }
    marks[w].Anchors = Bits(anchors[0], anchors[1], anchors[2], anchors[3]);
    marks[w].LineEnds = Bits(ends[0], ends[1], ends[2], ends[3]);
  }
}

bool Marker::HasNeon() {
#if defined(__aarch64__)
  return true;
#else
  return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
#endif
}

}  // namespace orvanta

#endif  // ORVANTA_MARK_WITH_NEON
