#include "input/rankings.h"

#include <cstddef>

namespace orvanta {

void ClearRankings(Rankings& rankings) {
  for (Ranking* ranking : {&rankings.TopCallers, &rankings.TopWriters, &rankings.TopUploadFiles,
                           &rankings.TopUploadKilos, &rankings.TopDownloadFiles, &rankings.TopDownloadKilos}) {
    ranking->fill(RankEntry{});
  }
}

void RankUser(Rankings& rankings, const UserRecord& user) {
  // Each field widens as its own type says, so comparing the widened values
  // keeps the order of the field's type.
  OfferEntry(rankings.TopCallers, static_cast<std::int16_t>(user.Calls), user.UserName);
  OfferEntry(rankings.TopWriters, static_cast<std::uint16_t>(user.Messages), user.UserName);
  OfferEntry(rankings.TopUploadFiles, user.UploadFiles, user.UserName);
  OfferEntry(rankings.TopUploadKilos, user.UploadKilos, user.UserName);
  OfferEntry(rankings.TopDownloadFiles, user.DownloadFiles, user.UserName);
  OfferEntry(rankings.TopDownloadKilos, user.DownloadKilos, user.UserName);
}

void OfferEntry(Ranking& ranking, std::int32_t value, const Str255& name) {
  if (value <= ranking.back().Value) return;  // most users: at once, without a walk down the list
  std::size_t i = 0;
  while (i < ranking.size() && value <= ranking[i].Value) ++i;
  if (i == ranking.size()) return;
  for (std::size_t j = ranking.size() - 1; j > i; --j) ranking[j] = ranking[j - 1];
  ranking[i] = RankEntry{value, name};
}

}  // namespace orvanta
