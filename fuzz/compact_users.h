#ifndef ORVANTA_FUZZ_COMPACT_USERS_H_
#define ORVANTA_FUZZ_COMPACT_USERS_H_

// User records in seven bytes each, so that an input of a few hundred
// bytes holds the 40 or more users that fill every TOP 15 table and
// reach the test against entry 15. A record's first byte gives its
// name: "U", its number and up to seven letters, so that no two names
// are alike and the order among equal values shows. The other six give
// the fields in the rankings' order (calls, messages, upload files,
// upload kilos, download files, download kilos): most bytes a small
// number, often equal to another's and sometimes below 1, and the top
// sixteen the values at the edges of the fields' widths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta::fuzzing {

inline constexpr std::size_t kCompactRecordSize = 7;

inline std::uint32_t CompactValue(unsigned char byte) {
  constexpr std::uint32_t kEdges[16] = {0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000,
                                        0xFFFFFFFF, 0x80000001, 0x7FFE,     0x8001,     0xFFFE,     1,
                                        0x00FFFFFF, 0x01000000, 0x0000FF00, 0};
  if (byte >= 0xF0) return kEdges[byte - 0xF0];
  return static_cast<std::uint32_t>(static_cast<int>(byte % 48) - 4);
}

// The 315-byte records that `compact` stands for, numbered from `first`;
// a last piece of fewer than seven bytes is dropped.
inline std::string ExpandCompactUsers(std::string_view compact, std::size_t first) {
  constexpr std::size_t kOffsets[6] = {132, 310, 116, 124, 120, 128};
  constexpr std::size_t kWidths[6] = {2, 2, 4, 4, 4, 4};
  std::string users;
  for (std::size_t n = 0; (n + 1) * kCompactRecordSize <= compact.size(); ++n) {
    const std::string_view c = compact.substr(n * kCompactRecordSize, kCompactRecordSize);
    std::string record(315, '\0');
    std::string name = "U" + std::to_string(first + n);
    for (int i = 0; i < (c[0] & 7); ++i) name += static_cast<char>('A' + (static_cast<unsigned char>(c[0]) >> 3) % 26);
    record[0] = static_cast<char>(name.size());
    record.replace(1, name.size(), name);
    for (int f = 0; f < 6; ++f) {
      const std::uint32_t value = CompactValue(static_cast<unsigned char>(c[1 + f]));
      for (std::size_t b = 0; b < kWidths[f]; ++b) record[kOffsets[f] + b] = static_cast<char>(value >> (8 * b));
    }
    users += record;
  }
  return users;
}

}  // namespace orvanta::fuzzing

#endif  // ORVANTA_FUZZ_COMPACT_USERS_H_
