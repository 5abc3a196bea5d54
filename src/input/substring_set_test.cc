#include "input/substring_set.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "testing/plain_substring_search.h"
#include "testing/substring_set_markings.h"

namespace orvanta {
namespace {

using namespace std::string_literals;
using testing::Find;
using testing::PlainFind;
using testing::MakeSubstringSet;
using testing::MarkingName;
using testing::MarkingsRun;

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
      ASSERT_EQ(Find(set, line), PlainFind(needles, line))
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
        ASSERT_EQ(Find(set, line), PlainFind(c.needles, line))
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
      ASSERT_EQ(Find(set, view), PlainFind(needles, view))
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

// Each substring is anchored at its piece of three bytes that the sample
// holds least often, the first of them if several; without a sample, or
// between pieces it holds as often, at the piece of the rarer bytes. A
// piece the sample lacks is the rarest of all.
TEST(SubstringSet, AnchorsEachSubstringWhereTheSampleHoldsItLeast) {
  const auto times = [](std::string_view piece, int n) {
    std::string repeated;
    for (int i = 0; i < n; ++i) repeated += std::string(piece) + "\r\n";
    return repeated;
  };
  const struct Case {
    const char* name;
    std::string_view needle;
    std::string common_to_rare;
    std::string sample;
    std::size_t anchor;
  } cases[] = {
      {"ties, in order", "called at", "", times("called at", 9), 0},
      {"a common start", "called at", "", times("cal", 50) + "called at", 1},
      {"common but its end", "called at", "", times("called x", 50) + "called at", 5},
      {"a piece the sample lacks", "Download", "", "Down Down load", 2},
      {"no sample: the rarer bytes", "called at", "a", "", 2},
      {"a sample too short to count", "called at", "lcaed", "ca", 6},
      {"ties, by the rarer bytes", "called at", "a", times("called at", 9), 2},
      {"two bytes", "ab", "", "ababab", 0},
      {"one byte", "a", "", "aaa", 0},
  };
  for (const Case& c : cases) {
    const std::string_view needles[] = {c.needle};
    const SubstringSet set(needles, {c.common_to_rare, {}, c.sample});
    EXPECT_EQ(testing::AnchorOf(set, 0), c.anchor) << c.name;
  }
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
        std::uint32_t found = PlainFind(needles, line) & ~holding_cr;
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

// A set of substrings, and lines to look through, as any use might have
// them.
struct AnySet {
  std::vector<std::string> owned;
  std::vector<std::string_view> needles;
  std::string common_to_rare;
  std::string typical;
  std::string sample;
  std::string text;
  std::size_t limit = 255;
  std::uint32_t stop = 0;
};

// 1 to 32 substrings of 1 to 40 bytes, short ones most often, of bytes of
// every value, CR and LF among them: from a handful of bytes, so that
// substrings share their bytes, pairs and halves of bytes, or from all
// 256. Some are a piece of one before, so that they share an anchor. The
// text is made of the same bytes, with line ends and the substrings, whole
// or cut, put in. The set is anchored by counts in a sample, the text
// itself or other bytes, a third of the time each, or by the order of
// bytes alone.
AnySet RandomSet(std::mt19937& random) {
  AnySet set;
  std::string alphabet;
  if (random() % 4 == 0) {
    for (int b = 0; b < 256; ++b) alphabet += static_cast<char>(b);
  } else {
    for (int k = 2 + static_cast<int>(random() % 7); k > 0; --k) alphabet += static_cast<char>(random() % 256);
    if (random() % 3 == 0) alphabet += "\r\n";
  }
  const auto any_byte = [&] { return alphabet[random() % alphabet.size()]; };
  const std::size_t count = 1 + random() % 32;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t kind = random() % 10;
    const std::size_t size = kind < 5 ? 1 + random() % 4 : kind < 8 ? 5 + random() % 12 : 17 + random() % 24;
    std::string needle;
    if (k > 0 && random() % 4 == 0) {
      const std::string& before = set.owned[random() % k];
      const std::size_t from = random() % before.size();
      needle = before.substr(from, size);
    }
    while (needle.size() < size) needle += any_byte();
    set.owned.push_back(needle);
  }
  set.needles.assign(set.owned.begin(), set.owned.end());

  std::string shuffled = alphabet;
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  set.common_to_rare = shuffled.substr(0, random() % (shuffled.size() + 1));

  const std::size_t size = random() % 1500;
  const std::size_t line_every = 1 + random() % 300;
  for (std::size_t i = 0; i < size; ++i) {
    if (random() % line_every == 0) {
      set.text += random() % 2 ? "\r" : "\r\n";
    } else if (random() % 16 == 0) {
      const std::string_view needle = set.needles[random() % count];
      set.text.append(needle.substr(0, random() % 4 == 0 ? random() % needle.size() : needle.size()));
    } else {
      set.text += any_byte();
    }
  }
  if (random() % 2) set.typical = set.text.substr(0, 256);
  // Anchored by counts in the very text, in another made of the same
  // bytes, or by the bytes' order alone.
  switch (random() % 3) {
    case 0:
      set.sample = set.text;
      break;
    case 1:
      for (std::size_t i = random() % 3000; i > 0; --i) {
        if (random() % 16 == 0) {
          set.sample += set.needles[random() % count];
        } else {
          set.sample += any_byte();
        }
      }
      break;
  }
  set.limit = std::array<std::size_t, 6>{255, 255, 1, 5, 64, 1000}[random() % 6];
  set.stop = random() % 3 == 0 ? 0 : 1u << (random() % count);
  return set;
}

// The rounds can be raised, and the seed changed, to look further than a
// test run does: ORVANTA_ANY_SET_ROUNDS and ORVANTA_ANY_SET_SEED.
unsigned long FromEnvironment(const char* name, unsigned long otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtoul(value, nullptr, 10) : otherwise;
}

TEST(SubstringSet, FindsWhatAPlainSearchFindsForAnySet) {
  const unsigned long rounds = FromEnvironment("ORVANTA_ANY_SET_ROUNDS", 2000);
  const unsigned long seed = FromEnvironment("ORVANTA_ANY_SET_SEED", 20261224);
  std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
  for (unsigned long round = 0; round < rounds; ++round) {
    const AnySet set = RandomSet(random);
    const std::string difference = testing::DifferenceFromPlainSearch(
        set.needles, {set.common_to_rare, set.typical, set.sample}, set.text, set.limit, set.stop);
    if (difference.empty()) continue;
    std::string needles;
    for (const std::string_view needle : set.needles) needles += testing::Shown(needle) + " ";
    FAIL() << "seed " << seed << ", round " << round << ": " << difference << "\n  substrings " << needles
           << "\n  common to rare " << testing::Shown(set.common_to_rare) << ", sample of " << set.sample.size()
           << " bytes, limit " << set.limit << ", stop " << set.stop;
  }
}

}  // namespace
}  // namespace orvanta
