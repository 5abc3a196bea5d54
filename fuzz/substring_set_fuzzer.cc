// Drives the substring set with any set of substrings as well as any
// lines, and holds every way of marking this machine runs against a plain
// search of each substring on its own. The input:
//
//   byte 0   the number of substrings less one, 1 to 32 (mod 32)
//   byte 1   the line limit: 255, or one of a few others (low 3 bits),
//            whether the text's head is the typical piece (bit 3), and
//            whether the text is the sample the anchors are counted in
//            (bit 4), else the bytes' order alone anchors
//   byte 2   the stop substring: none for 0, else number (byte - 1) mod count
//   then     for each substring a byte, its length less one (1 to 40, mod
//            40), and its bytes; one cut short by the input's end is taken
//            as far as it goes
//   then     a byte, the length of the bytes from common to rare (mod 64),
//            and those bytes
//   the rest the text, looked through as lines and as one line
//
// Substrings and text may hold any byte, CR and LF included: the set has
// no rule against them, and a line never holds a CR.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_targets_common.h"
#include "input/substring_set.h"
#include "testing/plain_substring_search.h"

namespace {

// Takes up to `size` bytes from the front of `input`.
std::string_view Take(std::string_view& input, std::size_t size) {
  const std::string_view taken = input.substr(0, size);
  input.remove_prefix(taken.size());
  return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.size() < 4) return 0;
  const auto head = [&input] { return static_cast<unsigned char>(Take(input, 1)[0]); };
  const std::size_t count = 1 + head() % orvanta::SubstringSet::kMaxNeedles;
  const unsigned char limit_byte = head();
  const unsigned char stop_byte = head();

  std::vector<std::string_view> needles;
  while (needles.size() < count && input.size() >= 2) {
    const std::size_t length = 1 + head() % 40;
    needles.push_back(Take(input, length));
  }
  if (needles.empty()) return 0;
  const std::string_view common_to_rare = input.empty() ? std::string_view() : Take(input, head() % 64);
  const std::string_view text = input;

  constexpr std::array<std::size_t, 8> kLimits = {255, 255, 255, 1, 5, 40, 64, 1000};
  const std::size_t limit = kLimits[limit_byte & 7];
  const std::string_view typical = (limit_byte & 8) != 0 ? text.substr(0, 256) : std::string_view();
  const std::string_view sample = (limit_byte & 16) != 0 ? text : std::string_view();
  const std::uint32_t stop = stop_byte == 0 ? 0 : 1u << ((stop_byte - 1u) % needles.size());

  const std::string difference =
      orvanta::testing::DifferenceFromPlainSearch(needles, {common_to_rare, typical, sample}, text, limit, stop);
  if (!difference.empty()) std::fprintf(stderr, "%s\n", difference.c_str());
  ORVANTA_FUZZ_CHECK(difference.empty());
  return 0;
}
