#include "platform/path.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta {
namespace {

// Each letter A to Z matches its own small letter and nothing else; every
// other byte, the letters' neighbours "@", "[", "`" and "{" among them and
// code page 437's accented letters, matches only itself.
TEST(EqualFoldingCase, FoldsEveryAsciiLetterAndNothingElse) {
  const auto same_letter = [](int a, int b) {
    const auto small = [](int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return small(a) >= 'a' && small(a) <= 'z' && small(a) == small(b);
  };
  int mismatches = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string x(1, static_cast<char>(a));
      const std::string y(1, static_cast<char>(b));
      const bool expected = a == b || same_letter(a, b);
      if (EqualFoldingCase(x, y) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << "bytes " << a << " and " << b << (expected ? " differ" : " match");
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(EqualFoldingCase, MatchesWholeNamesOfTheSameLength) {
  const struct {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", true},
      {"SFUSERS.DAT", "SfUsers.Dat", true},
      {"CALLERS.LOG", "CALLERS.LO", false},
      {"CALLERS.LO", "CALLERS.LOG", false},
      {"", "", true},
      {"WORK@", "work`", false},
      {"WORK[", "work{", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualFoldingCase(c.a, c.b), c.equal) << c.a << " and " << c.b;
  }
}

}  // namespace
}  // namespace orvanta
