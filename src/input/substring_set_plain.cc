// The plain marking, which runs everywhere, and the choice of the fastest.
#include "input/substring_set_marking.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace orvanta {

// Tests each place of a window with three table lookups, and picks a set's marking function:
// vector code where the processor runs it, otherwise this plain loop.
void Marker::Plain(const SubstringSet& set, const char* p, std::size_t windows, Marks* marks) {
  for (std::size_t w = 0; w < windows; ++w, p += SubstringSet::kWindow) {
    Marks window;
    for (std::size_t j = 0; j < SubstringSet::kWindow; ++j) {
      const auto first = static_cast<unsigned char>(p[j]);
      const auto second = static_cast<unsigned char>(p[j + 1]);
      // At the window's last place this reads two bytes behind it, which must be readable.
      const auto third = static_cast<unsigned char>(p[j + 2]);
      // One substring's bit must survive all three: 0b011 & 0b110 & 0b100 is 0, so no mark.
      const std::uint32_t anchored = set.by_first_[first] & set.by_second_[second] & set.by_third_[third];
      window.Anchors |= std::uint64_t{anchored != 0} << j;
      window.LineEnds |= std::uint64_t{p[j] == SubstringSet::kLineEnd} << j;
    }
    marks[w] = window;
  }
}

SubstringSet::MarkFunction Marker::Fastest([[maybe_unused]] const SubstringSet& set) {
#if defined(ORVANTA_MARK_WITH_NEON)
  if (HasNeon()) return &WithNeon;
#endif
#if defined(ORVANTA_MARK_WITH_AVX2)
  // The choice reads the set's tables by anchor byte, so they must be filled first.
  if (HasAvx2()) return Avx2For(set);
#endif
  return &Plain;
}

}  // namespace orvanta
