#include "input/substring_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvanta {
namespace {

template <typename Word>
Word Load(const char* p) {
  Word value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

}  // namespace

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

// Up to sixteen bytes are settled by two overlapping words, held ready,
// without a call.
inline bool SubstringSet::Needle::At(const char* start) const {
  if (Size >= 8) {
    return Load<std::uint64_t>(start) == First && Load<std::uint64_t>(start + Size - 8) == Last &&
           (Size <= 16 || std::memcmp(start, Bytes, Size) == 0);
  }
  if (Size >= 4) return Load<std::uint32_t>(start) == First && Load<std::uint32_t>(start + Size - 4) == Last;
  return std::memcmp(start, Bytes, Size) == 0;
}

// The search, for a set with `Anchors` distinct anchors, each a pair of
// bytes or, when a substring is a single byte, each one byte, so that the
// comparisons of a block are laid out without a loop.
template <std::size_t Anchors, bool Pairs>
struct FindWithAnchors {
  // Bit j set when an anchor begins at byte j of the sixteen at `block`.
  // `more` tells whether the byte behind them may be read; when not, a
  // zero stands in for it, and the comparison of the whole substring turns
  // away whatever would run past the line.
  static std::uint32_t AnchorBits(const SubstringSet& set, const unsigned char* block, bool more) {
#if defined(__SSE2__)
    auto vector = [](const std::array<unsigned char, 16>& bytes) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes.data()));
    };
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    if constexpr (Pairs) {
      // A single common byte would stop the pass at every other word; a
      // pair of bytes stops it almost only where a substring is.
      const __m128i next =
          more ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 1)) : _mm_srli_si128(bytes, 1);
      // Inlined by force: left as a call, its fifteen pairs of vectors
      // were spilled on every block.
      auto hits = [&]<std::size_t... J>(std::index_sequence<J...>) __attribute__((always_inline)) {
        return (_mm_setzero_si128() | ... |
                (_mm_cmpeq_epi8(bytes, vector(set.anchor_blocks_[J])) &
                 _mm_cmpeq_epi8(next, vector(set.second_blocks_[J]))));
      };
      return static_cast<std::uint32_t>(_mm_movemask_epi8(hits(std::make_index_sequence<Anchors>())));
    } else {
      auto hits = [&]<std::size_t... J>(std::index_sequence<J...>) {
        return (_mm_setzero_si128() | ... | _mm_cmpeq_epi8(bytes, vector(set.anchor_blocks_[J])));
      };
      return static_cast<std::uint32_t>(_mm_movemask_epi8(hits(std::make_index_sequence<Anchors>())));
    }
#else
    // Without vectors, every place of a first byte is looked at.
    (void)more;
    std::uint32_t bits = 0;
    for (int j = 0; j < 16; ++j) bits |= (set.anchored_[block[j]] != 0 ? 1u : 0u) << j;
    return bits;
#endif
  }

  static std::uint32_t Find(const SubstringSet& set, std::string_view line, std::uint32_t stop,
                            std::size_t* stop_at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    std::uint32_t found = 0;
    // The substrings anchored at `at`; true when one of `stop` begins there.
    auto try_at = [&](std::size_t at) {
      for (std::uint32_t candidates = set.anchored_[bytes[at]]; candidates != 0; candidates &= candidates - 1) {
        const int k = std::countr_zero(candidates);
        const SubstringSet::Needle& needle = set.needles_[k];
        if (at < needle.AnchorOffset || at - needle.AnchorOffset + needle.Size > n) continue;
        const std::size_t start = at - needle.AnchorOffset;
        if (!needle.At(line.data() + start)) continue;
        found |= 1u << k;
        if ((stop >> k) & 1u) {
          *stop_at = start;
          return true;
        }
      }
      return false;
    };

    if (n == 0) return 0;
    if (n < 16) {
      // Too short for a block of its own: copied into one.
      alignas(16) unsigned char block[16] = {};
      std::memcpy(block, bytes, n);
      for (std::uint32_t bits = AnchorBits(set, block, false) & ((1u << n) - 1); bits != 0; bits &= bits - 1) {
        if (try_at(static_cast<std::size_t>(std::countr_zero(bits)))) return found;
      }
      return found;
    }
    // Blocks of sixteen; the last one ends with the line, overlapping the
    // one before it, so that nothing past the line is read.
    for (std::size_t base = 0; base < n; base += 16) {
      std::uint32_t bits;
      if (base + 16 <= n) {
        bits = AnchorBits(set, bytes + base, base + 16 < n);
      } else {
        // Shifted past the bytes that the block before has looked at.
        bits = AnchorBits(set, bytes + n - 16, false) >> (base - (n - 16));
      }
      for (; bits != 0; bits &= bits - 1) {
        if (try_at(base + static_cast<std::size_t>(std::countr_zero(bits)))) return found;
      }
    }
    return found;
  }
};

namespace {

template <bool Pairs, std::size_t... A>
constexpr auto MakeFindTable(std::index_sequence<A...>) {
  return std::array<std::uint32_t (*)(const SubstringSet&, std::string_view, std::uint32_t, std::size_t*),
                    sizeof...(A)>{&FindWithAnchors<A, Pairs>::Find...};
}

}  // namespace

SubstringSet::SubstringSet(std::span<const std::string_view> needles, std::string_view common_to_rare) {
  auto rarity = [common_to_rare](char c) {
    const std::size_t at = common_to_rare.find(c);
    return at == std::string_view::npos ? common_to_rare.size() : at;
  };
  const std::size_t count = std::min(needles.size(), kMaxNeedles);
  // Pairs only when every substring has two bytes to anchor at.
  bool pairs = true;
  for (std::size_t k = 0; k < count; ++k) pairs = pairs && needles[k].size() != 1;

  std::array<std::uint16_t, kMaxNeedles> anchors{};  // first byte, then the second
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view needle = needles[k];
    if (needle.empty()) continue;
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < needle.size(); ++i) {
      if (rarity(needle[i]) > rarity(needle[anchor])) anchor = i;
    }
    // The rarest byte with the rarer of its neighbours; the pair starts at
    // the first of the two.
    if (pairs && (anchor + 1 == needle.size() ||
                  (anchor > 0 && rarity(needle[anchor - 1]) > rarity(needle[anchor + 1])))) {
      --anchor;
    }
    const auto first = static_cast<unsigned char>(needle[anchor]);
    const unsigned char second = pairs ? static_cast<unsigned char>(needle[anchor + 1]) : 0;
    const auto key = static_cast<std::uint16_t>(first << 8 | second);
    if (std::find(anchors.begin(), anchors.begin() + static_cast<std::ptrdiff_t>(anchor_count_), key) ==
        anchors.begin() + static_cast<std::ptrdiff_t>(anchor_count_)) {
      anchor_blocks_[anchor_count_].fill(first);
      second_blocks_[anchor_count_].fill(second);
      anchors[anchor_count_++] = key;
    }
    needles_[k] = Needle(needle, anchor);
    anchored_[first] |= 1u << k;
  }
  static constexpr auto kPairFinds = MakeFindTable<true>(std::make_index_sequence<kMaxNeedles + 1>());
  static constexpr auto kByteFinds = MakeFindTable<false>(std::make_index_sequence<kMaxNeedles + 1>());
  find_ = pairs ? kPairFinds[anchor_count_] : kByteFinds[anchor_count_];
}

}  // namespace orvanta
