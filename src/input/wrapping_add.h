#ifndef ORVANTA_INPUT_WRAPPING_ADD_H_
#define ORVANTA_INPUT_WRAPPING_ADD_H_

#include <cstdint>

namespace orvanta {

/// Two's-complement addition that wraps instead of overflowing, for the
/// 32-bit totals and counters: however large the files, a sum is never
/// undefined behaviour.
constexpr std::int32_t WrappingAdd(std::int32_t sum, std::int32_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(value));
}

}  // namespace orvanta

#endif  // ORVANTA_INPUT_WRAPPING_ADD_H_
