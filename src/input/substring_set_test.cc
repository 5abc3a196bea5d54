#include "input/substring_set.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "input/substring_set_testing.h"

namespace orvanta {
namespace {

using namespace std::string_literals;
using testing::Find;
using testing::MakeSubstringSet;
using testing::MarkingName;
using testing::MarkingsRun;

// What Find must give, by the plain definition: each substring searched
// for on its own.
std::uint32_t Expected(const std::vector<std::string_view>& needles, std::string_view line) {
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k < needles.size(); ++k) {
    if (!needles[k].empty() && line.find(needles[k]) != std::string_view::npos) bits |= 1u << k;
  }
  return bits;
}

// A random line of up to 63 characters from `alphabet` (every hundredth
// round 192 more), which half the time holds one of `needles` whole at a
// random place, cut to 255 characters.
std::string RandomLine(std::mt19937& random, int round, const std::string& alphabet,
                       const std::vector<std::string_view>& needles) {
  std::string line(random() % 64 + (round % 100 == 0 ? 192 : 0), ' ');
  for (char& c : line) c = alphabet[random() % alphabet.size()];
  if (random() % 2 == 0 && !line.empty()) {
    const std::string_view needle = needles[random() % needles.size()];
    line.replace(random() % line.size(), needle.size(), needle);
    line.resize(std::min<std::size_t>(line.size(), 255));
  }
  return line;
}

TEST(SubstringSet, FindsWhatASearchForEachSubstringFinds) {
  // Substrings that share anchor bytes and first bytes, of one to sixteen
  // bytes and longer, built from a small alphabet so that near misses are
  // everywhere.
  const std::vector<std::string_view> needles = {
      "called at", "ab", "b", "abcab", "cabba", "Error Correction", "bbbbbbbbbbbbbbbbbbbb", "a c", "ca",
      "cc c", "ANSI", "", "abcabcab", "bca"};
  for (const auto marking : MarkingsRun()) {
    const SubstringSet set = MakeSubstringSet(std::span<const std::string_view>(needles), " abc", marking);
    std::mt19937 random(20261222);
    const std::string alphabet = "abc ABCINSErorcliedtn";
    for (int round = 0; round < 20000; ++round) {
      const std::string line = RandomLine(random, round, alphabet, needles);
      ASSERT_EQ(Find(set, line), Expected(needles, line))
          << "marking " << MarkingName(marking) << ": \"" << line << '"';
    }
  }
}

// Bytes above 127, in the substrings and in the lines, with the same low
// or high halves as the substrings' bytes below 128.
TEST(SubstringSet, FindsWhatASearchFindsWithBytesAbove127) {
  struct Case {
    const char* name;
    std::vector<std::string_view> needles;
  };
  const std::vector<Case> cases = {
      {"anchors below 128", {"ANSI", "called at", "Bullet", "q\x7F"}},
      {"anchors above 127", {"\xC1NSI", "caf\xE9s", "\xB0\xB1\xB2", "ca", "\xFF\xFF"}},
      {"a substring of one byte", {"q", "ANSI"}},
  };
  const std::string alphabet = "ANSIcaled tBuq\x7F\xC1\xCE\xD3\xC9\xE3\xE1\xB0\xB1\xB2\xE9\xFF";
  for (const Case& c : cases) {
    for (const auto marking : MarkingsRun()) {
      const SubstringSet set = MakeSubstringSet(std::span<const std::string_view>(c.needles), " ac", marking);
      std::mt19937 random(20261225);
      for (int round = 0; round < 5000; ++round) {
        const std::string line = RandomLine(random, round, alphabet, c.needles);
        ASSERT_EQ(Find(set, line), Expected(c.needles, line))
            << c.name << ", marking " << MarkingName(marking) << ": \"" << line << '"';
      }
    }
  }
}

TEST(SubstringSet, FindsSubstringsAtEveryPlaceOfABlock) {
  const std::vector<std::string_view> needles = {"Download", "ANSI", " Public", "xq"};
  for (const auto marking : MarkingsRun()) {
    const SubstringSet set = MakeSubstringSet(std::span<const std::string_view>(needles), "", marking);
    for (std::size_t length = 0; length <= 130; ++length) {
      for (std::size_t k = 0; k < needles.size(); ++k) {
        for (std::size_t at = 0; at + needles[k].size() <= length; ++at) {
          std::string line(length, '.');
          line.replace(at, needles[k].size(), needles[k]);
          EXPECT_EQ(Find(set, line), 1u << k) << "length " << length << ", " << needles[k] << " at " << at;
        }
      }
      // Cut one byte short at the line's end, it is not there.
      for (std::size_t k = 0; k < needles.size(); ++k) {
        if (length + 1 < needles[k].size() || length == 0) continue;
        std::string line(length, '.');
        line.replace(length - (needles[k].size() - 1), needles[k].size() - 1, needles[k].substr(0, needles[k].size() - 1));
        EXPECT_EQ(Find(set, line), 0u) << "length " << length << ", " << needles[k] << " cut";
      }
    }
  }
}

TEST(SubstringSet, StopsAtTheFirstPlaceOfTheStopSubstring) {
  const SubstringSet set = MakeSubstringSet({"called at", "Download", "ANSI"}, " ");
  const struct Case {
    std::string line;
    bool stops;
    std::size_t at;
  } cases[] = {
      {"LUCY VANCE                called at 00:56", true, 26},
      {"called at called at", true, 0},
      {"xx called at and Download", true, 3},
      {"Download called a", false, 0},
      {"", false, 0},
      {std::string(240, ' ') + "called at", true, 240},
  };
  for (const Case& c : cases) {
    std::size_t at = 999;
    const std::uint32_t found = set.FindWithStop(c.line, 1u, &at);
    EXPECT_EQ((found & 1u) != 0, c.stops) << c.line;
    EXPECT_EQ(at, c.stops ? c.at : 999) << c.line;  // left as it was when not found
    EXPECT_EQ(found, Find(set, c.line)) << c.line;  // every substring, before the stop and behind it
  }
}

TEST(SubstringSet, AnEmptyLineHoldsNothing) {
  const SubstringSet set = MakeSubstringSet({"ANSI"}, "");
  EXPECT_EQ(Find(set, std::string_view()), 0u);
  EXPECT_EQ(Find(set, ""), 0u);
}

TEST(SubstringSet, TakesUpToThirtyTwoSubstrings) {
  std::vector<std::string> owned;
  for (int k = 0; k < 40; ++k) owned.push_back(std::string(1, static_cast<char>('!' + k)) + "#");
  const std::vector<std::string_view> needles(owned.begin(), owned.end());
  const SubstringSet set = MakeSubstringSet(std::span<const std::string_view>(needles), "#");
  EXPECT_EQ(Find(set, "!# @#"), (1u << 0) | (1u << 31));
  EXPECT_EQ(Find(set, "A#"), 0u);  // the 33rd and later are not taken
}

// When every substring has two bytes or more, the pass looks for pairs of
// bytes; the same check against a plain search, with pairs that share
// bytes, substrings anchored at their last two bytes, and zero bytes, which
// the pass shifts in behind a line's last block.
TEST(SubstringSet, FindsWhatASearchFindsWhenAnchoredAtPairs) {
  using namespace std::string_view_literals;
  const std::vector<std::string_view> needles = {
      "called at", "ab", "abcab", "cabba", "Error Correction", "bbbbbbbbbbbbbbbbbbbb", "a c", "ca", "cc c",
      "ANSI", "abcabcab", "bca", "c\0"sv, "\0a\0"sv, "bq", "qb"};
  for (const auto marking : MarkingsRun()) {
    const SubstringSet set = MakeSubstringSet(std::span<const std::string_view>(needles), " abc", marking);
    std::mt19937 random(20261223);
    const std::string alphabet = "abc ABCINSErorcliedtnq\0"s;
    for (int round = 0; round < 20000; ++round) {
      const std::string line = RandomLine(random, round, alphabet, needles);
      // Seen from every start, so that each block boundary falls everywhere.
      const std::string_view view = std::string_view(line).substr(std::min<std::size_t>(line.size(), round % 17));
      ASSERT_EQ(Find(set, view), Expected(needles, view))
          << "marking " << MarkingName(marking) << ": \"" << view << '"';
    }
  }
}

// A way of marking can be forced where the machine runs it, so that the
// tests and the fuzzer hold each against the plain one; where it does
// not, the set marks plainly, and the fastest is one that runs.
TEST(SubstringSet, MarksTheWayAskedWhereTheMachineRunsIt) {
  using testing::Marking;
  EXPECT_TRUE(testing::Runs(Marking::kPlain));
  for (const Marking marking : testing::kEveryMarking) {
    const SubstringSet set = MakeSubstringSet({"ANSI"}, "", marking);
    EXPECT_EQ(testing::MarkingOf(set), testing::Runs(marking) ? marking : Marking::kPlain) << MarkingName(marking);
  }
  const std::string_view needles[] = {"ANSI"};
  const Marking fastest = testing::MarkingOf(SubstringSet(needles, SubstringSet::Lines{}));
  EXPECT_EQ(fastest, testing::Fastest());
  EXPECT_TRUE(testing::Runs(fastest));
#if defined(__aarch64__)
  EXPECT_EQ(fastest, Marking::kNeon);
#endif
}

// A substring cut in two by a line end, at every place of the windows, is
// in neither line, wherever its anchor pair stands: through the pair, its
// other bytes lie in the line before or the line after. Whole at the same
// places, it is found, and the stop substring where it begins. Each line
// is once within the limit, so that the walk itself finds what there is,
// and once past it, so that the cut line is looked through again.
TEST(SubstringSet, FindsNoSubstringThatALineEndCuts) {
  const std::vector<std::string_view> needles = {"called at", "Download", "ANSI", " Public", "Error Correction"};
  for (const auto marking : MarkingsRun()) {
    const SubstringSet set = MakeSubstringSet(std::span<const std::string_view>(needles), " ", marking);
    for (std::size_t k = 0; k < needles.size(); ++k) {
      const std::string_view needle = needles[k];
      for (const std::string_view line_end : {"\r", "\r\n"}) {
        for (std::size_t cut = 0; cut < needle.size(); ++cut) {
          for (std::size_t at = 0; at < 200; ++at) {
            for (const std::size_t filler : {230 - at, 260 - at}) {
              std::string text(at, '.');
              text.append(needle.substr(0, cut));
              if (cut > 0) text.append(line_end);
              text.append(needle.substr(cut));
              text.append(filler, '.');
              text.append(line_end);
              std::uint32_t found = 0;
              std::size_t stop_at = SubstringSet::kNotFound;
              set.FindInLines(text, 255, 1, [&](std::string_view, std::uint32_t line_found, std::size_t line_stop_at) {
                found |= line_found;
                if (line_stop_at != SubstringSet::kNotFound) stop_at = line_stop_at;
              });
              const std::string where = "marking " + std::string(MarkingName(marking)) + ", " +
                                        std::string(needle) + " cut at " + std::to_string(cut) + ", at " +
                                        std::to_string(at) + ", filler " + std::to_string(filler);
              ASSERT_EQ(found, cut == 0 ? 1u << k : 0u) << where;
              ASSERT_EQ(stop_at, cut == 0 && k == 0 ? at : SubstringSet::kNotFound) << where;
            }
          }
        }
      }
    }
    // The LF of a CR LF belongs to the line end, so a substring that
    // begins with an LF does not begin there; inside a line it does.
    const SubstringSet led = MakeSubstringSet({"\nNEW"}, " ", marking);
    for (std::size_t at = 0; at < 200; ++at) {
      for (const std::string_view before : {"\r", "x"}) {
        for (const std::size_t filler : {230 - at, 260 - at}) {
          const std::string text =
              std::string(at, '.') + std::string(before) + "\nNEW" + std::string(filler, '.') + "\r";
          std::uint32_t found = 0;
          led.FindInLines(text, 255, 0,
                          [&](std::string_view, std::uint32_t line_found, std::size_t) { found |= line_found; });
          ASSERT_EQ(found, before == "x" ? 1u : 0u) << "marking " << MarkingName(marking) << ", after " << before
                                                    << " at " << at << ", filler " << filler;
        }
      }
    }
  }
}

// Many lines at once, by every way of marking, against the plain search
// of each line as the text reader splits and cuts them: line ends of
// every kind, lines shorter and longer than the limit, substrings across
// it and across the 64-byte windows, substrings holding a CR, which a
// line never holds, and two that share their pair and are told apart
// by a byte further on.
TEST(SubstringSet, FindsInManyLinesWhatASearchOfEachLineFinds) {
  using namespace std::string_view_literals;
  const std::vector<std::string_view> needles = {
      "called at", "ab", "abcab", "Error Correction", "bbbbbbbbbbbbbbbbbbbb", "a c", "ca", "ANSI", "b",
      "c\0"sv, "\n\na"sv, "a\rb"sv, "bq", "qb", "ab\r"sv, "tq a", "tq c"};
  const std::uint32_t holding_cr = (1u << 11) | (1u << 14);
  const std::string alphabet = "abc ABCINSErorcliedtnq\0\n\n\r"s;
  std::mt19937 random(20261224);
  for (const auto marking : MarkingsRun()) {
    const SubstringSet set = MakeSubstringSet(std::span<const std::string_view>(needles), " abc", marking);
    ASSERT_EQ(testing::MarkingOf(set), marking);
    for (int round = 0; round < 3000; ++round) {
      std::string text(random() % 700, ' ');
      for (char& c : text) c = alphabet[random() % alphabet.size()];
      for (int k = static_cast<int>(random() % 8); k > 0 && !text.empty(); --k) {
        const std::string_view needle = needles[random() % needles.size()];
        text.replace(random() % text.size(), needle.size(), needle);
      }
      const std::size_t limit = std::array<std::size_t, 4>{255, 64, 5, 1000}[random() % 4];
      const std::uint32_t stop = 1u << (random() % needles.size());

      // The lines as the reader gives them; what is behind the last CR is
      // left out.
      struct Line {
        std::string text;
        std::uint32_t found;
        std::size_t stop_at;
      };
      std::vector<Line> expected;
      for (std::string_view rest = text; rest.find('\r') != std::string_view::npos;) {
        const std::string_view line = rest.substr(0, std::min(rest.find('\r'), limit));
        std::uint32_t found = Expected(needles, line) & ~holding_cr;
        const std::size_t stop_at = (found & stop) != 0 ? line.find(needles[std::countr_zero(stop)])
                                                         : SubstringSet::kNotFound;
        expected.push_back({std::string(line), found, stop_at});
        rest.remove_prefix(rest.find('\r') + 1);
        if (!rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
      }
      std::vector<Line> lines;
      set.FindInLines(text, limit, stop, [&](std::string_view line, std::uint32_t found, std::size_t stop_at) {
        lines.push_back({std::string(line), found, stop_at});
      });
      ASSERT_EQ(lines.size(), expected.size()) << "round " << round;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].text, expected[i].text) << "round " << round << ", line " << i;
        ASSERT_EQ(lines[i].found, expected[i].found) << "round " << round << ", line " << i << ": " << lines[i].text;
        ASSERT_EQ(lines[i].stop_at, expected[i].stop_at) << "round " << round << ", line " << i;
        ASSERT_EQ(Find(set, lines[i].text), expected[i].found) << "round " << round << ", line " << i;
      }
    }
  }
}

}  // namespace
}  // namespace orvanta
