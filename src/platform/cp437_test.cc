#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Held against iconv's table rather than our own: a wrong glyph in ours
// would open a board file of another name.
TEST(Cp437, EveryByteOfANameIsWhatIconvGives) {
  constexpr char16_t kIconv[256] = {
#include "testing/testdata/cp437_iconv.inc"
  };
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(static_cast<int>(Cp437NameUnit(byte)), static_cast<int>(kIconv[b])) << "byte " << b;
    // The screen shows the same characters, but for the controls and 0x7F,
    // which it shows as their glyphs.
    if (b >= 0x80) {
      EXPECT_EQ(static_cast<int>(Cp437CodePoint(byte)), static_cast<int>(kIconv[b])) << "byte " << b;
    }
  }
}

}  // namespace
}  // namespace orvanta
