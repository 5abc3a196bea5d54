/*
 * Checks how fifteen-entry rankings fill, order and empty themselves, first through OfferEntry on
 * one Ranking, then through RankUser, EntersRankings and ClearRankings on the six held by a
 * Rankings. EntriesOf turns a ranking into plain pairs and Expect pads the wanted top with empty
 * entries, so one comparison covers values, names, order and the unused tail. Names carry the
 * order of arrival or the source of an entry, which is what makes ties between equal values
 * visible. The tests share no state, as each builds its own rankings.
 */
#include "input/rankings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvanta {
namespace {

// A ranking as (value, name) pairs, entry 1 first.
using Entries = std::vector<std::pair<std::int32_t, std::string>>;

Entries EntriesOf(const Ranking& ranking) {
  Entries entries;
  for (const RankEntry& entry : ranking) entries.emplace_back(entry.Value, entry.UserName.str());
  return entries;
}

// The top entries as given, then empty entries of value 0 down to 15.
Entries Expect(Entries top) {
  while (top.size() < 15) top.emplace_back(0, "");
  return top;
}

// Feeds values in order, each under a name that tells when it arrived.
Entries Feed(const std::vector<std::int32_t>& values, Ranking ranking = Ranking{}) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The name holds the index, so the first value offered is U0; a refused value uses up its
    // number too.
    OfferEntry(ranking, values[i], Str255("U" + std::to_string(i)));
  }
  return EntriesOf(ranking);
}

// Both ends are included and the direction follows from their order: Range(20, 1) gives 20, 19 and
// so on to 1, and equal ends give one value. The loop ends by stepping one past `to`, so `to` must
// leave room for that step in the type.
std::vector<std::int32_t> Range(std::int32_t from, std::int32_t to) {
  std::vector<std::int32_t> values;
  for (std::int32_t v = from; from <= to ? v <= to : v >= to; v += from <= to ? 1 : -1) values.push_back(v);
  return values;
}

TEST(OfferEntry, KeepsTheFifteenHighestInOrderOfArrival) {
  Entries twenty_down_to_six_ascending;   // offered 1..20: value v came as U(v-1)
  Entries twenty_down_to_six_descending;  // offered 20..1: value v came as U(20-v)
  // The fifteen survivors of 1 to 20. Fed upwards, 20 arrives last as U19 and 6 as U5, the values
  // 1 to 5 having been pushed out; fed downwards, 20 is U0 and 6 is U14, and 5 to 1 meet a full
  // ranking.
  for (std::int32_t v = 20; v >= 6; --v) {
    twenty_down_to_six_ascending.emplace_back(v, "U" + std::to_string(v - 1));
    twenty_down_to_six_descending.emplace_back(v, "U" + std::to_string(20 - v));
  }
  const struct Case {
    const char* name;
    std::vector<std::int32_t> values;
    Entries expected;
  } cases[] = {
      {"nothing offered", {}, Expect({})},
      {"zero and negatives never enter", {0, -1, -32768, INT32_MIN}, Expect({})},
      {"equal values keep their order of arrival", {50, 50, 50}, Expect({{50, "U0"}, {50, "U1"}, {50, "U2"}})},
      {"an equal value goes in below", {10, 30, 20, 30, 10},
       Expect({{30, "U1"}, {30, "U3"}, {20, "U2"}, {10, "U0"}, {10, "U4"}})},
      {"ascending feed", Range(1, 20), twenty_down_to_six_ascending},
      {"descending feed", Range(20, 1), twenty_down_to_six_descending},
      {"widest values", {65535, INT32_MAX, 32767}, Expect({{INT32_MAX, "U1"}, {65535, "U0"}, {32767, "U2"}})},
  };
  for (const Case& c : cases) EXPECT_EQ(Feed(c.values), c.expected) << c.name;
}

TEST(OfferEntry, AFullRankingTakesOnlyWhatBeatsItsLastEntry) {
  // Fifteen entries 21 down to 7, named by their values.
  Ranking full;
  for (std::int32_t v = 21; v >= 7; --v) OfferEntry(full, v, Str255("V" + std::to_string(v)));
  const Entries before = EntriesOf(full);

  // Each case works on its own copy of the full ranking, so `before` stays valid for all three.
  Ranking same = full;
  OfferEntry(same, 7, "late seven");
  EXPECT_EQ(EntriesOf(same), before);

  Ranking eight = full;
  OfferEntry(eight, 8, "new eight");
  Entries expected(before.begin(), before.end() - 2);  // 21 .. 9
  expected.emplace_back(8, "V8");
  expected.emplace_back(8, "new eight");  // below the earlier 8; the old 7 drops out
  EXPECT_EQ(EntriesOf(eight), expected);

  Ranking top = full;
  OfferEntry(top, 99, "new top");
  // Fourteen entries, 21 down to 8, stay and move down one place behind the new top; only the 7 is
  // lost.
  expected.assign(before.begin(), before.end() - 1);
  expected.insert(expected.begin(), {99, "new top"});
  EXPECT_EQ(EntriesOf(top), expected);
}

TEST(OfferEntry, StoresTheWholeName) {
  Ranking ranking;
  const Str255 name(std::string(255, 'N'));
  // A value of 1 is enough to enter an empty ranking, so the name must be found at index 0.
  OfferEntry(ranking, 1, name);
  EXPECT_EQ(ranking[0].UserName.size(), 255u);
}

// The fields left at their default of 0 cannot enter a ranking, so a user given only calls and
// messages touches just TopCallers and TopWriters.
UserRecord User(std::string name, std::int16_t calls, std::uint16_t messages, std::int32_t upload_files = 0,
                std::int32_t upload_kilos = 0, std::int32_t download_files = 0, std::int32_t download_kilos = 0) {
  UserRecord user;
  user.UserName = Str255(name);
  user.Calls = calls;
  user.Messages = messages;
  user.UploadFiles = upload_files;
  user.UploadKilos = upload_kilos;
  user.DownloadFiles = download_files;
  user.DownloadKilos = download_kilos;
  return user;
}

TEST(RankUser, EachRankingTakesItsOwnFieldInItsOwnType) {
  Rankings rankings;
  ClearRankings(rankings);
  RankUser(rankings, User("A", 10, 20, 30, 40, 50, 60));
  // The same sixteen bits are -1 as calls, which keeps this user out of TopCallers, but 65535 as
  // messages, which puts it first in TopWriters. The negative uploads and downloads must leave no
  // trace.
  RankUser(rankings, User("MINUS ONE", static_cast<std::int16_t>(0xFFFF), 0xFFFF, -1, INT32_MIN, -5, -6));
  RankUser(rankings, User("BIG", 32767, 32768, 1, 2, 3, 4));
  // Ties with MINUS ONE at 65535 messages and so must land below it, having come later.
  RankUser(rankings, User("LATE MAX", 1, 65535));

  EXPECT_EQ(EntriesOf(rankings.TopCallers), Expect({{32767, "BIG"}, {10, "A"}, {1, "LATE MAX"}}));
  EXPECT_EQ(EntriesOf(rankings.TopWriters),
            Expect({{65535, "MINUS ONE"}, {65535, "LATE MAX"}, {32768, "BIG"}, {20, "A"}}));
  EXPECT_EQ(EntriesOf(rankings.TopUploadFiles), Expect({{30, "A"}, {1, "BIG"}}));
  EXPECT_EQ(EntriesOf(rankings.TopUploadKilos), Expect({{40, "A"}, {2, "BIG"}}));
  EXPECT_EQ(EntriesOf(rankings.TopDownloadFiles), Expect({{50, "A"}, {3, "BIG"}}));
  EXPECT_EQ(EntriesOf(rankings.TopDownloadKilos), Expect({{60, "A"}, {4, "BIG"}}));
}

// The six rankings as entries, in one list.
std::vector<Entries> AllEntries(const Rankings& rankings) {
  // The order is fixed, so comparing two such lists sets each ranking against its own counterpart
  // and shows a change in any one of the six.
  return {EntriesOf(rankings.TopCallers),     EntriesOf(rankings.TopWriters),
          EntriesOf(rankings.TopUploadFiles), EntriesOf(rankings.TopUploadKilos),
          EntriesOf(rankings.TopDownloadFiles), EntriesOf(rankings.TopDownloadKilos)};
}

TEST(EntersRankings, TellsWhetherRankUserWouldChangeARanking) {
  Rankings full;
  ClearRankings(full);
  // Fifteen users fill all six rankings, and the first, with i = 1, ends as entry 15 everywhere:
  // 101, 201, 301, 401, 501 and 601. The cases below raise one of these by one at a time.
  for (std::int16_t i = 1; i <= 15; ++i) {
    RankUser(full, User("U", static_cast<std::int16_t>(100 + i), static_cast<std::uint16_t>(200 + i), 300 + i,
                        400 + i, 500 + i, 600 + i));
  }
  Rankings empty;
  ClearRankings(empty);
  const struct {
    const char* name;
    const Rankings& rankings;
    UserRecord user;
    bool enters;
  } cases[] = {
      {"every field equal to entry 15", full, User("X", 101, 201, 301, 401, 501, 601), false},
      {"calls above", full, User("X", 102, 201, 301, 401, 501, 601), true},
      {"messages above", full, User("X", 101, 202, 301, 401, 501, 601), true},
      {"upload files above", full, User("X", 101, 201, 302, 401, 501, 601), true},
      {"upload kilobytes above", full, User("X", 101, 201, 301, 402, 501, 601), true},
      {"download files above", full, User("X", 101, 201, 301, 401, 502, 601), true},
      {"download kilobytes above", full, User("X", 101, 201, 301, 401, 501, 602), true},
      {"nothing above 0", empty, User("X", static_cast<std::int16_t>(0xFFFF), 0, 0, INT32_MIN, -1, 0), false},
      {"messages 0xFFFF are 65535", empty, User("X", 0, 0xFFFF), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EntersRankings(c.rankings, c.user), c.enters) << c.name;
    // The case holds a reference to a ranking set that other cases share, so RankUser must run on
    // a copy.
    Rankings ranked = c.rankings;
    RankUser(ranked, c.user);
    // Ties the prediction to the real effect: the entries must differ after RankUser exactly when
    // EntersRankings is expected to say so.
    EXPECT_EQ(AllEntries(ranked) != AllEntries(c.rankings), c.enters) << c.name;
  }
}

TEST(ClearRankings, EmptiesAllSix) {
  Rankings rankings;
  for (Ranking* r : {&rankings.TopCallers, &rankings.TopWriters, &rankings.TopUploadFiles,
                     &rankings.TopUploadKilos, &rankings.TopDownloadFiles, &rankings.TopDownloadKilos}) {
    // Both the value and the name differ from an empty entry's, so either one left behind would
    // show in the comparison below.
    r->fill(RankEntry{5, "stale"});
  }
  ClearRankings(rankings);
  for (const Ranking* r : {&rankings.TopCallers, &rankings.TopWriters, &rankings.TopUploadFiles,
                           &rankings.TopUploadKilos, &rankings.TopDownloadFiles, &rankings.TopDownloadKilos}) {
    EXPECT_EQ(EntriesOf(*r), Expect({}));
  }
}

}  // namespace
}  // namespace orvanta
