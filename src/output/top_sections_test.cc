#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "output/sections.h"
#include "testing/bulletin_test_fixture.h"

namespace orvanta::testing {
namespace {

const std::string kIndent(14, ' ');
std::string Dots(int n) { return std::string(n, '.'); }

TEST(FormatRankLine, PutsTheLeaderAfterTheFirstDoubleBlank) {
  const std::string name36(36, 'N');
  const std::string name251(251, 'L');
  struct Case {
    int rank;
    std::string name;
    std::int32_t value;
    std::string line;  // after the indent
  };
  // The dots bring a line to 41 characters before the indent. "01. NIGHT OWL  987" is 18 long and
  // gets 23. The leader enters at the first double blank wherever that falls: inside "BLUE  FOX",
  // before " LEAD", or at the blank that ends "TRAIL ".
  const Case cases[] = {
      {1, "NIGHT OWL", 987, "01. NIGHT OWL " + Dots(23) + " 987"},  // 18 long
      {9, "SYSOP", 7, "09. SYSOP " + Dots(29) + " 7"},
      {15, "AB", 3, "15. AB " + Dots(30) + " 3"},  // 9 long: all 30 dots, still short
      {12, "", 0, "12. " + Dots(30) + "  0"},
      {2, "BLUE  FOX", 987, "02. BLUE " + Dots(23) + " FOX  987"},
      {3, name36, 999, "03. " + name36 + "  999"},  // 45 long: no dots
      {10, " LEAD", 5, "10. " + Dots(29) + " LEAD  5"},
      {4, "TRAIL ", 5, "04. TRAIL " + Dots(28) + "  5"},
      {7, "MARTA KOVAC", 65535, "07. MARTA KOVAC " + Dots(19) + " 65535"},
      {8, "ROSA DIAZ", 2147483647, "08. ROSA DIAZ " + Dots(16) + " 2147483647"},
      // 255 before the leader: the value is cut off, then the indent cuts
      // the line to 255 again.
      {5, name251, 12345, ("05. " + name251).substr(0, 241)},
  };
  for (const Case& c : cases) {
    RankEntry entry;
    entry.Value = c.value;
    entry.UserName = std::string_view(c.name);
    const Str255 line = FormatRankLine(c.rank, entry);
    EXPECT_EQ(line, kIndent + c.line) << c.rank << " " << c.name;
  }
}

TEST(WriteTopSections, WritesSixTablesOfFifteenWithTheirBlankLines) {
  BulletinFixture f;
  Rankings rankings;
  rankings.TopCallers[0] = RankEntry{1210, "SYSOP"};
  rankings.TopCallers[1] = RankEntry{392, "ROSA DIAZ"};
  rankings.TopDownloadKilos[0] = RankEntry{89472, "TOM ARDEN"};
  f.Write([&](DisplayPair& out) { WriteTopSections(rankings, out); });

  const auto plain = f.PlainLines();
  // Five tables of 17 lines and 6 blanks, then one of 17 and 4, make 115 + 21 = 136.
  ASSERT_EQ(plain.size(), 136u);
  const char* titles[] = {
      "              TOP 15 CALLERS                   IN CALLS",
      "              TOP 15 MESSAGE WRITERS        IN MESSAGES",
      "              TOP 15 UPLOADERS                 IN FILES",
      "              TOP 15 UPLOADERS                 IN KILOS",
      "              TOP 15 DOWNLOADERS               IN FILES",
      "              TOP 15 DOWNLOADERS               IN KILOS",
  };
  // The 14 blanks and 41 rule characters end at column 55, as the titles do.
  const std::string rule = kIndent + std::string(41, '\xCD');
  const auto colour = f.ColourLines();
  std::size_t at = 0;
  for (int section = 0; section < 6; ++section) {
    EXPECT_EQ(plain[at], titles[section]) << section;
    EXPECT_EQ(plain[at].size(), 55u) << section;
    EXPECT_EQ(colour[at], kBrightYellow + plain[at]) << section;
    EXPECT_EQ(plain[at + 1], rule) << section;
    std::string previous;
    // Covers the rule and the fifteen entries. Each is a single piece in a picked colour that
    // differs from the line before it.
    for (std::size_t i = at + 1; i <= at + 16; ++i) {
      const auto pieces = SplitColourLine(colour[i]);
      ASSERT_EQ(pieces.size(), 1u);
      EXPECT_TRUE(IsPickedColour(pieces[0].Code)) << i;
      EXPECT_NE(pieces[0].Code, previous) << i;
      EXPECT_EQ(pieces[0].Text, plain[i]) << i;
      previous = pieces[0].Code;
    }
    const int blanks = section == 5 ? 4 : 6;
    for (int b = 0; b < blanks; ++b) {
      EXPECT_EQ(plain[at + 17 + b], "") << section;
      // The blank lines pick no colour of their own and keep that of the fifteenth entry.
      EXPECT_EQ(colour[at + 17 + b], previous) << section;
    }
    at += 17 + blanks;
  }
  // "01. SYSOP  1210" is 15 characters long, so it takes 26 dots.
  EXPECT_EQ(plain[2], kIndent + "01. SYSOP " + Dots(26) + " 1210");
  EXPECT_EQ(plain[3], kIndent + "02. ROSA DIAZ " + Dots(23) + " 392");
  // A table with nothing in it still has its fifteen lines.
  EXPECT_EQ(plain[23 + 2], kIndent + "01. " + Dots(30) + "  0");
  EXPECT_EQ(plain[23 + 16], kIndent + "15. " + Dots(30) + "  0");
  // The last table starts at 5 * 23 = 115, with rank n at 115 + 1 + n.
  EXPECT_EQ(plain[115 + 2], kIndent + "01. TOM ARDEN " + Dots(21) + " 89472");
  // Ranks 9 and 10 are where the leading zero stops.
  EXPECT_EQ(plain[115 + 10], kIndent + "09. " + Dots(30) + "  0");
  EXPECT_EQ(plain[115 + 11], kIndent + "10. " + Dots(30) + "  0");
}

// A name is a caller's own text, and every caller's terminal shows the
// bulletin: its control characters reach both files as blanks, so that no
// name clears a screen, remaps a key, forges or overwrites a line or ends
// the file for TYPE, and each line keeps its width. NUL and the glyphs stay.
TEST(WriteTopSections, ANameCannotActOnAViewersTerminal) {
  std::string every_control;
  for (int c = 0x01; c <= 0x1F; ++c) every_control += static_cast<char>(c);
  const struct Case {
    const char* what;
    std::string name;
    std::string line;  // after the indent
  } cases[] = {
      // A blank at either end of a name, or two side by side, takes the
      // leader as it would in any name.
      {"clear screen and remap F10", "\x1B[2J\x1B[0;68;\"DEL *.*\";13p",
       "01. " + Dots(10) + " [2J [0;68;\"DEL *.*\";13p  7"},
      {"colour sequence", "\x1B[5mBLINK", "01. " + Dots(25) + " [5mBLINK  7"},
      {"carriage return", "BOB\rSYSOP", "01. BOB SYSOP " + Dots(25) + " 7"},
      {"line feed", "BOB\nSYSOP", "01. BOB SYSOP " + Dots(25) + " 7"},
      {"back spaces", "AB\b\bXY", "01. AB " + Dots(28) + " XY  7"},
      {"end of file for TYPE", "CUT\x1AHERE", "01. CUT HERE " + Dots(26) + " 7"},
      {"DEL", "ROSA\x7F", "01. ROSA " + Dots(29) + "  7"},
      {"bell and tab", "\aTOM\tARDEN", "01. " + Dots(24) + " TOM ARDEN  7"},
      {"every control character", every_control, "01. " + Dots(3) + std::string(31, ' ') + "  7"},
      {"NUL stays", std::string("NUL\0IN", 6), std::string("01. NUL\0IN ", 11) + Dots(28) + " 7"},
      {"glyphs stay", "\xB1\xDB" "ACE\xCD\x80\xFF", "01. \xB1\xDB" "ACE\xCD\x80\xFF " + Dots(26) + " 7"},
  };
  for (const Case& c : cases) {
    BulletinFixture f;
    Rankings rankings;
    rankings.TopCallers[0] = RankEntry{7, Str255(c.name)};
    f.Write([&](DisplayPair& out) { WriteTopSections(rankings, out); });
    const auto plain = f.PlainLines();
    const auto colour = f.ColourLines();
    ASSERT_EQ(plain.size(), 136u) << c.what;
    ASSERT_EQ(colour.size(), 136u) << c.what;
    EXPECT_EQ(plain[2], kIndent + c.line) << c.what;
    EXPECT_EQ(plain[2].size(), 55u) << c.what;
    const auto pieces = SplitColourLine(colour[2]);
    ASSERT_EQ(pieces.size(), 1u) << c.what << ": " << colour[2];
    EXPECT_TRUE(IsPickedColour(pieces[0].Code)) << c.what;
    EXPECT_EQ(pieces[0].Text, plain[2]) << c.what;
  }
}

}  // namespace
}  // namespace orvanta::testing
