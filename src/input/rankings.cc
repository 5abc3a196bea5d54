/*
 * Keeps each ranking in descending order by inserting values as they are offered, one user record
 * at a time.
 */
#include "input/rankings.h"

#include <cstddef>

namespace orvanta {

void ClearRankings(Rankings& rankings) {
  for (const RankedField& field : kRankedFields) (rankings.*field.Entries).fill(RankEntry{});
}

void RankUser(Rankings& rankings, const UserRecord& user) {
  for (const RankedField& field : kRankedFields) OfferEntry(rankings.*field.Entries, field.ValueOf(user), user.UserName);
}

void OfferEntry(Ranking& ranking, std::int32_t value, const Str255& name) {
  if (value <= ranking.back().Value) return;  // most users: at once, without a walk down the list
  // Equal values are passed over: 5 offered to 9, 5, 3 stops at index 2.
  std::size_t i = 0;
  while (i < ranking.size() && value <= ranking[i].Value) ++i;
  if (i == ranking.size()) return;
  // Runs from the bottom up, so that each entry is copied before it is overwritten.
  for (std::size_t j = ranking.size() - 1; j > i; --j) ranking[j] = ranking[j - 1];
  ranking[i] = RankEntry{value, name};
}

}  // namespace orvanta
