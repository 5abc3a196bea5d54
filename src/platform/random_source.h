#ifndef ORVANTA_PLATFORM_RANDOM_SOURCE_H_
#define ORVANTA_PLATFORM_RANDOM_SOURCE_H_

#include <cstdint>
#include <random>

namespace orvanta {

/// A uniform source with the same sequence for the same seed on every
/// machine and library (the standard's distributions promise no sequence),
/// so a seeded run gives a bulletin that a test can compare byte for byte.
class RandomSource {
 public:
  void Seed(std::uint32_t seed) { engine_.seed(seed); }

  /// Uniform over 0 to `bound` - 1, by rejection so that no value is favoured.
  int Below(int bound) {
    if (bound <= 1) return 0;
    const std::uint32_t n = static_cast<std::uint32_t>(bound);
    const std::uint32_t limit = UINT32_MAX - UINT32_MAX % n;
    std::uint32_t draw;
    do {
      draw = static_cast<std::uint32_t>(engine_());
    } while (draw >= limit);
    return static_cast<int>(draw % n);
  }

 private:
  std::mt19937 engine_;
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_RANDOM_SOURCE_H_
