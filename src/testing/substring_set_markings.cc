#include "testing/substring_set_markings.h"

#include <vector>

#include "input/substring_set_marking.h"

namespace orvanta::testing {

bool Runs(Marking marking) {
  switch (marking) {
    case Marking::kPlain:
      return true;
    case Marking::kAvx2:
#if defined(ORVANTA_MARK_WITH_AVX2)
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

Marking MarkingOf(const SubstringSet& set) {
  const Marker::MarkFunction mark = Marker::Of(set);
#if defined(ORVANTA_MARK_WITH_AVX2)
  if (mark == &Marker::WithAvx2<true> || mark == &Marker::WithAvx2<false>) return Marking::kAvx2;
#endif
#if defined(ORVANTA_MARK_WITH_NEON)
  if (mark == &Marker::WithNeon) return Marking::kNeon;
#endif
  return Marking::kPlain;
}

}  // namespace orvanta::testing
