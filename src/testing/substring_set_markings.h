#ifndef ORVANTA_TESTING_SUBSTRING_SET_MARKINGS_H_
#define ORVANTA_TESTING_SUBSTRING_SET_MARKINGS_H_

// For the tests, the fuzzers and the benchmarks: a substring set that
// marks its anchors a way named, so that each way the machine runs is held
// against the plain one, which runs everywhere. The program itself makes
// its sets with the fastest way, and is never linked with this.

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "input/substring_set.h"

namespace orvanta::testing {

/// The code that marks a set's anchors.
enum class Marking { kPlain, kAvx2, kNeon };
/// Every way of marking that can be named, the plain one first.
inline constexpr std::array<Marking, 3> kEveryMarking = {Marking::kPlain, Marking::kAvx2, Marking::kNeon};

/// Whether this build, on this processor, marks the way asked.
bool Runs(Marking marking);
/// Every way of marking that this build, on this processor, runs, the
/// plain one first.
std::vector<Marking> MarkingsRun();
/// The way a set marks when made by the program: the fastest that runs.
Marking Fastest();
/// "plain", "AVX2" or "NEON", for messages.
const char* MarkingName(Marking marking);

/// `set`, marking the way asked, or plainly where this build or processor
/// lacks that way: a set made once, to be held against itself.
SubstringSet Remarked(const SubstringSet& set, Marking marking);
/// A set as SubstringSet makes it, that marks the way asked.
inline SubstringSet MakeSubstringSet(std::span<const std::string_view> needles, const SubstringSet::Lines& lines,
                                     Marking marking) {
  return Remarked(SubstringSet(needles, lines), marking);
}
inline SubstringSet MakeSubstringSet(std::span<const std::string_view> needles, std::string_view common_to_rare,
                                     Marking marking = Fastest()) {
  return MakeSubstringSet(needles, SubstringSet::Lines{common_to_rare, {}, {}}, marking);
}
/// The list's strings must outlive the set, as literals do.
inline SubstringSet MakeSubstringSet(std::initializer_list<std::string_view> needles, std::string_view common_to_rare,
                                     Marking marking = Fastest()) {
  return MakeSubstringSet(std::span<const std::string_view>(needles.begin(), needles.size()), common_to_rare,
                          marking);
}

/// The way `set` marks.
Marking MarkingOf(const SubstringSet& set);

/// Where substring `k` of `set` is anchored, from its start.
std::size_t AnchorOf(const SubstringSet& set, std::size_t k);

/// Of the places that a set marks in a text: those where one of its
/// substrings stands with its anchor there, and the rest, which cost the
/// walk a look for nothing.
struct MarkCount {
  std::uint64_t Hits = 0;
  std::uint64_t False = 0;
};
/// What `set`, made of `needles`, marks in `text`, window by window as the
/// search does.
MarkCount CountMarks(const SubstringSet& set, std::span<const std::string_view> needles, std::string_view text);

/// What a set finds in one line, as the program's search of a line that
/// runs past the reader's buffer finds it.
inline std::uint32_t Find(const SubstringSet& set, std::string_view line) {
  std::size_t stop_at = SubstringSet::kNotFound;
  return set.FindWithStop(line, 0, &stop_at);
}

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTING_SUBSTRING_SET_MARKINGS_H_
