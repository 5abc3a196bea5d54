#include "input/substring_set.h"

#include <cstring>
#include <utility>

// The byte shuffles of AVX2 are used where the processor has them, asked
// once at run time; every other machine marks with plain code.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define ORVANTA_MARK_WITH_AVX2 1
#include <immintrin.h>
#endif

namespace orvanta {

SubstringSet::Needle::Needle(std::string_view needle, std::size_t anchor)
    : Bytes(needle.data()), Size(needle.size()), AnchorOffset(anchor) {
  if (Size >= 8) {
    First = Load<std::uint64_t>(Bytes);
    Last = Load<std::uint64_t>(Bytes + Size - 8);
  } else if (Size >= 4) {
    First = Load<std::uint32_t>(Bytes);
    Last = Load<std::uint32_t>(Bytes + Size - 4);
  }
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
  // Whatever the number of substrings, this is the same eight shuffles.
  // (No lambdas or arrays of registers here: the one would not take the
  // function's target, the other was kept on the stack.)
  __attribute__((target("avx2"))) static void WithAvx2(const SubstringSet& set, const char* p, std::size_t windows,
                                                        Marks* marks) {
#define ORVANTA_GROUP_TABLE(t) _mm256_load_si256(reinterpret_cast<const __m256i*>(set.nibble_groups_[t].data()))
    const __m256i first_low_a = ORVANTA_GROUP_TABLE(0), first_high_a = ORVANTA_GROUP_TABLE(1);
    const __m256i second_low_a = ORVANTA_GROUP_TABLE(2), second_high_a = ORVANTA_GROUP_TABLE(3);
    const __m256i first_low_b = ORVANTA_GROUP_TABLE(4), first_high_b = ORVANTA_GROUP_TABLE(5);
    const __m256i second_low_b = ORVANTA_GROUP_TABLE(6), second_high_b = ORVANTA_GROUP_TABLE(7);
#undef ORVANTA_GROUP_TABLE
    const __m256i low_half = _mm256_set1_epi8(0x0F);
    const __m256i line_end = _mm256_set1_epi8(SubstringSet::kLineEnd);
    for (std::size_t w = 0; w < windows; ++w, p += SubstringSet::kWindow) {
      Marks window;
      for (std::size_t half = 0; half < SubstringSet::kWindow; half += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + half));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + half + 1));
        const __m256i first_low = _mm256_and_si256(first, low_half);
        const __m256i first_high = _mm256_and_si256(_mm256_srli_epi16(first, 4), low_half);
        const __m256i second_low = _mm256_and_si256(second, low_half);
        const __m256i second_high = _mm256_and_si256(_mm256_srli_epi16(second, 4), low_half);
        const __m256i groups_a =
            _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(first_low_a, first_low),
                                              _mm256_shuffle_epi8(first_high_a, first_high)),
                             _mm256_and_si256(_mm256_shuffle_epi8(second_low_a, second_low),
                                              _mm256_shuffle_epi8(second_high_a, second_high)));
        const __m256i groups_b =
            _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(first_low_b, first_low),
                                              _mm256_shuffle_epi8(first_high_b, first_high)),
                             _mm256_and_si256(_mm256_shuffle_epi8(second_low_b, second_low),
                                              _mm256_shuffle_epi8(second_high_b, second_high)));
        const __m256i none = _mm256_cmpeq_epi8(_mm256_or_si256(groups_a, groups_b), _mm256_setzero_si256());
        const auto anchors = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
        const auto ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(first, line_end)));
        window.Anchors |= std::uint64_t{anchors} << half;
        window.LineEnds |= std::uint64_t{ends} << half;
      }
      marks[w] = window;
    }
  }
#endif
};

// The last bytes of a text, copied where the byte behind them can be read:
// a zero stands in for it, and the comparison of a whole substring turns
// away whatever would run past the text.
SubstringSet::Marks SubstringSet::MarkTail(const char* p, std::size_t left) const {
  char window[kWindow + 1] = {};
  std::memcpy(window, p, left);
  Marks marks;
  mark_(*this, window, 1, &marks);
  if (left < kWindow) {
    const std::uint64_t inside = (std::uint64_t{1} << left) - 1;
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
        if (at < needle.AnchorOffset || at - needle.AnchorOffset + needle.Size > n) continue;
        const std::size_t start = at - needle.AnchorOffset;
        if (!needle.At(p + start)) continue;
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

SubstringSet::SubstringSet(std::span<const std::string_view> needles, std::string_view common_to_rare,
                           Marking marking) {
  auto rarity = [common_to_rare](char c) {
    const std::size_t at = common_to_rare.find(c);
    return at == std::string_view::npos ? common_to_rare.size() : at;
  };
  const std::size_t count = std::min(needles.size(), kMaxNeedles);
  // The distinct anchors, each the first byte and 256 or the second.
  std::array<std::pair<int, int>, kMaxNeedles> anchors{};
  std::size_t anchor_count = 0;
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
    by_first_[first] |= 1u << k;
    for (int b = 0; b < 256; ++b) {
      if (second == 256 || second == b) by_second_[static_cast<std::size_t>(b)] |= 1u << k;
    }
    if (needle.find(kLineEnd) != std::string_view::npos) holding_line_end_ |= 1u << k;
    const std::pair<int, int> key{first, second};
    if (std::find(anchors.begin(), anchors.begin() + static_cast<std::ptrdiff_t>(anchor_count), key) ==
        anchors.begin() + static_cast<std::ptrdiff_t>(anchor_count)) {
      anchors[anchor_count++] = key;
    }
  }

  // Sixteen groups: one pair each when there are no more, otherwise pairs
  // of like first bytes together, so that few places are marked falsely.
  std::sort(anchors.begin(), anchors.begin() + static_cast<std::ptrdiff_t>(anchor_count));
  for (std::size_t a = 0; a < anchor_count; ++a) {
    const std::size_t group = anchor_count <= 16 ? a : a * 16 / anchor_count;
    const std::size_t set_of_eight = group / 8;
    const auto bit = static_cast<std::uint8_t>(1u << (group % 8));
    auto mark = [&](std::size_t table, int nibble) {
      nibble_groups_[set_of_eight * 4 + table][static_cast<std::size_t>(nibble)] |= bit;
      nibble_groups_[set_of_eight * 4 + table][static_cast<std::size_t>(nibble) + 16] |= bit;
    };
    const auto [first, second] = anchors[a];
    mark(0, first & 15);
    mark(1, first >> 4);
    for (int nibble = 0; nibble < 16; ++nibble) {
      if (second == 256 || nibble == (second & 15)) mark(2, nibble);
      if (second == 256 || nibble == (second >> 4)) mark(3, nibble);
    }
  }

  mark_ = &Marker::Plain;
#if defined(ORVANTA_MARK_WITH_AVX2)
  __builtin_cpu_init();  // the sets are made before main, perhaps before the processor was asked
  if (marking == Marking::kFastest && __builtin_cpu_supports("avx2")) mark_ = &Marker::WithAvx2;
#else
  (void)marking;
#endif
}

}  // namespace orvanta
