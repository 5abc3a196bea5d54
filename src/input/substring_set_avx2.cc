// The AVX2 marking, built for x86 and chosen where the processor has it.
#include "input/substring_set_marking.h"

#if defined(ORVANTA_MARK_WITH_AVX2)

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

namespace orvanta {

// 32 places at a time: each half of each of the three bytes of an anchor
// picks, by a shuffle, the groups of anchors that it may belong to; a
// place where the six agree on a group may hold an anchor. Whatever the
// number of substrings, this is the same six shuffles. When no anchor
// holds a byte above 127, a byte's low half needs no cutting out: a
// shuffle gives no group for such a byte.
// (No lambdas or arrays of registers here: the one would not take the
// function's target, the other was kept on the stack.)
template <bool kSevenBitAnchors>
__attribute__((target("avx2"))) void Marker::WithAvx2(const SubstringSet& set, const char* p, std::size_t windows,
                                                       Marks* marks) {
#define ORVANTA_GROUP_TABLE(t) _mm256_load_si256(reinterpret_cast<const __m256i*>(set.nibble_groups_[t].data()))
  const __m256i first_low_groups = ORVANTA_GROUP_TABLE(0), first_high_groups = ORVANTA_GROUP_TABLE(1);
  const __m256i second_low_groups = ORVANTA_GROUP_TABLE(2), second_high_groups = ORVANTA_GROUP_TABLE(3);
  const __m256i third_low_groups = ORVANTA_GROUP_TABLE(4), third_high_groups = ORVANTA_GROUP_TABLE(5);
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
      const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + half + 2));
      const __m256i first_low = kSevenBitAnchors ? first : _mm256_and_si256(first, low_half);
      const __m256i first_high = _mm256_and_si256(_mm256_srli_epi16(first, 4), low_half);
      const __m256i second_low = kSevenBitAnchors ? second : _mm256_and_si256(second, low_half);
      const __m256i second_high = _mm256_and_si256(_mm256_srli_epi16(second, 4), low_half);
      const __m256i third_low = kSevenBitAnchors ? third : _mm256_and_si256(third, low_half);
      const __m256i third_high = _mm256_and_si256(_mm256_srli_epi16(third, 4), low_half);
      const __m256i first_groups = _mm256_and_si256(_mm256_shuffle_epi8(first_low_groups, first_low),
                                                    _mm256_shuffle_epi8(first_high_groups, first_high));
      const __m256i second_groups = _mm256_and_si256(_mm256_shuffle_epi8(second_low_groups, second_low),
                                                     _mm256_shuffle_epi8(second_high_groups, second_high));
      const __m256i third_groups = _mm256_and_si256(_mm256_shuffle_epi8(third_low_groups, third_low),
                                                    _mm256_shuffle_epi8(third_high_groups, third_high));
      const __m256i groups = _mm256_and_si256(_mm256_and_si256(first_groups, second_groups), third_groups);
      // Any group raises the top bit of 0x7F.
      const auto anchors = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_adds_epu8(groups, any_group)));
      const auto ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, line_end)));
      std::memcpy(reinterpret_cast<char*>(&marks->Anchors) + half / 8, &anchors, sizeof anchors);
      std::memcpy(reinterpret_cast<char*>(&marks->LineEnds) + half / 8, &ends, sizeof ends);
    }
  }
}

template void Marker::WithAvx2<true>(const SubstringSet&, const char*, std::size_t, Marks*);
template void Marker::WithAvx2<false>(const SubstringSet&, const char*, std::size_t, Marks*);

bool Marker::HasAvx2() {
  __builtin_cpu_init();  // sets may be made before main, perhaps before the processor was asked
  return __builtin_cpu_supports("avx2");
}

// Whether no anchor holds a byte above 127, which spares the marking a
// step. A substring of one or two bytes stands under every byte behind
// it, those above 127 too.
SubstringSet::MarkFunction Marker::Avx2For(const SubstringSet& set) {
  const auto none = [](std::span<const std::uint32_t> substrings) {
    return std::all_of(substrings.begin(), substrings.end(), [](std::uint32_t bits) { return bits == 0; });
  };
  const bool seven_bit = none(std::span(set.by_first_).subspan(128)) && none(std::span(set.by_second_).subspan(128)) &&
                         none(std::span(set.by_third_).subspan(128));
  return seven_bit ? &WithAvx2<true> : &WithAvx2<false>;
}

}  // namespace orvanta

#endif  // ORVANTA_MARK_WITH_AVX2
