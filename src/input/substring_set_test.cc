#include "input/substring_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {
namespace {

using namespace std::string_literals;

// What Find must give, by the plain definition: each substring searched
// for on its own.
std::uint32_t Expected(const std::vector<std::string_view>& needles, std::string_view line) {
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k < needles.size(); ++k) {
    if (!needles[k].empty() && line.find(needles[k]) != std::string_view::npos) bits |= 1u << k;
  }
  return bits;
}

TEST(SubstringSet, FindsWhatASearchForEachSubstringFinds) {
  // Substrings that share anchor bytes and first bytes, of one to sixteen
  // bytes and longer, built from a small alphabet so that near misses are
  // everywhere.
  const std::vector<std::string_view> needles = {
      "called at", "ab", "b", "abcab", "cabba", "Error Correction", "bbbbbbbbbbbbbbbbbbbb", "a c", "ca",
      "cc c", "ANSI", "", "abcabcab", "bca"};
  const SubstringSet set(std::span<const std::string_view>(needles), " abc");
  std::mt19937 random(20261222);
  const std::string alphabet = "abc ABCINSErorcliedtn";
  for (int round = 0; round < 20000; ++round) {
    std::string line(random() % 64 + (round % 100 == 0 ? 192 : 0), ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    // Now and then a substring whole, at a random place.
    if (random() % 2 == 0 && !line.empty()) {
      const std::string_view needle = needles[random() % needles.size()];
      line.replace(random() % line.size(), needle.size(), needle);
      line.resize(std::min<std::size_t>(line.size(), 255));
    }
    ASSERT_EQ(set.Find(line), Expected(needles, line)) << '"' << line << '"';
  }
}

TEST(SubstringSet, FindsSubstringsAtEveryPlaceOfABlock) {
  const std::vector<std::string_view> needles = {"Download", "ANSI", " Public", "xq"};
  const SubstringSet set(std::span<const std::string_view>(needles), "");
  for (std::size_t length = 0; length <= 60; ++length) {
    for (std::size_t k = 0; k < needles.size(); ++k) {
      for (std::size_t at = 0; at + needles[k].size() <= length; ++at) {
        std::string line(length, '.');
        line.replace(at, needles[k].size(), needles[k]);
        EXPECT_EQ(set.Find(line), 1u << k) << "length " << length << ", " << needles[k] << " at " << at;
      }
    }
    // Cut one byte short at the line's end, it is not there.
    for (std::size_t k = 0; k < needles.size(); ++k) {
      if (length + 1 < needles[k].size() || length == 0) continue;
      std::string line(length, '.');
      line.replace(length - (needles[k].size() - 1), needles[k].size() - 1, needles[k].substr(0, needles[k].size() - 1));
      EXPECT_EQ(set.Find(line), 0u) << "length " << length << ", " << needles[k] << " cut";
    }
  }
}

TEST(SubstringSet, StopsAtTheFirstPlaceOfTheStopSubstring) {
  const SubstringSet set({"called at", "Download", "ANSI"}, " ");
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
    const std::uint32_t found = set.Find(c.line, 1u, &at);
    EXPECT_EQ((found & 1u) != 0, c.stops) << c.line;
    if (c.stops) {
      EXPECT_EQ(at, c.at) << c.line;
    } else {
      EXPECT_EQ(found, set.Find(c.line)) << c.line;
    }
  }
}

TEST(SubstringSet, AnEmptyLineHoldsNothing) {
  const SubstringSet set({"ANSI"}, "");
  EXPECT_EQ(set.Find(std::string_view()), 0u);
  EXPECT_EQ(set.Find(""), 0u);
}

TEST(SubstringSet, TakesUpToThirtyTwoSubstrings) {
  std::vector<std::string> owned;
  for (int k = 0; k < 40; ++k) owned.push_back(std::string(1, static_cast<char>('!' + k)) + "#");
  const std::vector<std::string_view> needles(owned.begin(), owned.end());
  const SubstringSet set(std::span<const std::string_view>(needles), "#");
  EXPECT_EQ(set.Find("!# @#"), (1u << 0) | (1u << 31));
  EXPECT_EQ(set.Find("A#"), 0u);  // the 33rd and later are not taken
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
  const SubstringSet set(std::span<const std::string_view>(needles), " abc");
  std::mt19937 random(20261223);
  const std::string alphabet = "abc ABCINSErorcliedtnq\0"s;
  for (int round = 0; round < 20000; ++round) {
    std::string line(random() % 64 + (round % 100 == 0 ? 192 : 0), ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    if (random() % 2 == 0 && !line.empty()) {
      const std::string_view needle = needles[random() % needles.size()];
      line.replace(random() % line.size(), needle.size(), needle);
      line.resize(std::min<std::size_t>(line.size(), 255));
    }
    // Seen from every start, so that each block boundary falls everywhere.
    const std::string_view view = std::string_view(line).substr(std::min<std::size_t>(line.size(), round % 17));
    ASSERT_EQ(set.Find(view), Expected(needles, view)) << '"' << view << '"';
  }
}

}  // namespace
}  // namespace orvanta
