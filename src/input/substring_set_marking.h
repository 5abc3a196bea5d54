#ifndef ORVANTA_INPUT_SUBSTRING_SET_MARKING_H_
#define ORVANTA_INPUT_SUBSTRING_SET_MARKING_H_

// Of the search itself, its tests and their support: the ways of marking
// a window's anchors, each in a file of its own, and the choice of
// the fastest one that the processor runs.
//
// The byte shuffles of AVX2 are used where the processor has them, asked
// once at run time, and NEON's table lookups on every 64-bit ARM, which
// always has them, and on a 32-bit ARM whose kernel reports them (NEON is
// optional on 32-bit ARM, so the build does not assume it); every other machine
// marks with plain code. The build compiles substring_set_avx2.cc for x86
// and substring_set_neon.cc for ARM; these tell which compilers can.

#include <cstddef>

#include "input/substring_set.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORVANTA_MARK_WITH_AVX2 1
#endif
#if defined(__aarch64__) || \
    (defined(__arm__) && defined(__linux__) && defined(__ARM_FP) && defined(__GNUC__) && !defined(__clang__))
#define ORVANTA_MARK_WITH_NEON 1
#endif

namespace orvanta {

struct Marker {
  using Marks = SubstringSet::Marks;
  using MarkFunction = SubstringSet::MarkFunction;

  /// Byte by byte, through the tables of substrings by anchor byte:
  /// exact, and on every processor (substring_set_plain.cc).
  static void Plain(const SubstringSet& set, const char* p, std::size_t windows, Marks* marks);

#if defined(ORVANTA_MARK_WITH_AVX2)
  /// 32 places at a time by byte shuffles (substring_set_avx2.cc);
  /// `kSevenBitAnchors` when no anchor holds a byte above 127.
  template <bool kSevenBitAnchors>
  __attribute__((target("avx2"))) static void WithAvx2(const SubstringSet& set, const char* p, std::size_t windows, Marks* marks);
  /// Whether this processor runs AVX2.
  static bool HasAvx2();
  /// The AVX2 marking that fits `set`.
  static MarkFunction Avx2For(const SubstringSet& set);
#endif

#if defined(ORVANTA_MARK_WITH_NEON)
  /// 16 places at a time by table lookups (substring_set_neon.cc, whose
  /// definition alone names the 32-bit ARM target: a declaration naming it
  /// would have GCC use NEON in the plain code of the files including it).
  static void WithNeon(const SubstringSet& set, const char* p, std::size_t windows, Marks* marks);
  /// Whether this processor runs NEON.
  static bool HasNeon();
#endif

  /// The fastest code that marks `set`'s anchors on this processor
  /// (substring_set_plain.cc).
  static MarkFunction Fastest(const SubstringSet& set);

  /// The code that marks `set`'s anchors, and its replacement: for the
  /// tests' support, which holds each way against the plain one.
  static MarkFunction Of(const SubstringSet& set) { return set.mark_; }
  static void Use(SubstringSet& set, MarkFunction mark) { set.mark_ = mark; }
  /// Where substring `k` of `set` is anchored, from its start: for the
  /// tests' and the benchmarks' support.
  static std::size_t AnchorOffset(const SubstringSet& set, std::size_t k) {
    return set.needles_[k].AnchorOffset;
  }
};

}  // namespace orvanta

#endif  // ORVANTA_INPUT_SUBSTRING_SET_MARKING_H_
