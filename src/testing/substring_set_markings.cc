/*
 * Puts a chosen marking function into a copy of a substring set and tells which one a set holds,
 * so that tests can run the same set through different code and count what it marks. Runs settles
 * by build macro and processor what can be used; MarkingsRun, Fastest and MarkingFor all ask it.
 * Access to a set's internals goes through Marker: Use installs a function, Of gives back the one
 * installed.
 */
#include "testing/substring_set_markings.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "input/substring_set_marking.h"

namespace orvanta::testing {

bool Runs(Marking marking) {
  switch (marking) {
    case Marking::kPlain:
      return true;
    case Marking::kAvx2:
#if defined(ORVANTA_MARK_WITH_AVX2)
      // Compiled only where the build has the AVX2 code; without the macro the answer is false on
      // any processor.
      return Marker::HasAvx2();
#else
      return false;
#endif
    case Marking::kNeon:
#if defined(ORVANTA_MARK_WITH_NEON)
      return Marker::HasNeon();
#else
      return false;
#endif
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

namespace {

// The code that marks `set`'s anchors the way asked, plainly where that
// does not run.
Marker::MarkFunction MarkingFor([[maybe_unused]] const SubstringSet& set, Marking marking) {
#if defined(ORVANTA_MARK_WITH_NEON)
  if (marking == Marking::kNeon && Runs(marking)) return &Marker::WithNeon;
#endif
#if defined(ORVANTA_MARK_WITH_AVX2)
  if (marking == Marking::kAvx2 && Runs(marking)) return Marker::Avx2For(set);
#endif
  return &Marker::Plain;
}

}  // namespace

SubstringSet Remarked(const SubstringSet& set, Marking marking) {
  SubstringSet remarked = set;
  Marker::Use(remarked, MarkingFor(remarked, marking));
  return remarked;
}

std::size_t AnchorOf(const SubstringSet& set, std::size_t k) { return Marker::AnchorOffset(set, k); }

MarkCount CountMarks(const SubstringSet& set, std::span<const std::string_view> needles, std::string_view text) {
  constexpr std::size_t kWindow = 64;
  // Whole windows, with two zero bytes behind the last.
  std::string padded(text);
  // Rounds up to whole windows: 70 bytes become 128 + 2 = 130, and 130 / 64 gives two windows.
  // Empty text gives none.
  padded.resize((text.size() + kWindow - 1) / kWindow * kWindow + 2, '\0');
  std::vector<Marker::Marks> marks(padded.size() / kWindow);
  Marker::Of(set)(set, padded.data(), marks.size(), marks.data());
  MarkCount count;
  for (std::size_t w = 0; w < marks.size(); ++w) {
    // Each turn clears the lowest set bit; bit 3 of window 1 is place 67.
    for (std::uint64_t anchors = marks[w].Anchors; anchors != 0; anchors &= anchors - 1) {
      const std::size_t at = w * kWindow + static_cast<std::size_t>(std::countr_zero(anchors));
      bool hit = false;
      for (std::size_t k = 0; k < std::min(needles.size(), SubstringSet::kMaxNeedles) && !hit; ++k) {
        const std::size_t offset = AnchorOf(set, k);
        // The offset is compared first because the unsigned subtraction would wrap. The match is
        // made in the unpadded text, so a substring cannot finish in the padding.
        hit = !needles[k].empty() && at >= offset && text.substr(at - offset).starts_with(needles[k]);
      }
      ++(hit ? count.Hits : count.False);
    }
  }
  return count;
}

Marking MarkingOf(const SubstringSet& set) {
  const Marker::MarkFunction mark = Marker::Of(set);
#if defined(ORVANTA_MARK_WITH_AVX2)
  // Either instantiation counts as AVX2.
  if (mark == &Marker::WithAvx2<true> || mark == &Marker::WithAvx2<false>) return Marking::kAvx2;
#endif
#if defined(ORVANTA_MARK_WITH_NEON)
  if (mark == &Marker::WithNeon) return Marking::kNeon;
#endif
  return Marking::kPlain;
}

}  // namespace orvanta::testing
