#ifndef ORVANTA_INPUT_RANKINGS_H_
#define ORVANTA_INPUT_RANKINGS_H_

#include <array>
#include <cstdint>

#include "input/user_record.h"
#include "platform/short_string.h"

namespace orvanta {

/// One place of a ranking. Each field is widened into `Value` as its own
/// type says (with sign for calls and the 32-bit fields, without for
/// messages), which keeps every ranking's order.
struct RankEntry {
  std::int32_t Value = 0;
  Str255 UserName;
};

/// Fifteen entries, descending; earlier arrivals first among equals.
using Ranking = std::array<RankEntry, 15>;

struct Rankings {
  Ranking TopCallers;
  Ranking TopWriters;
  Ranking TopUploadFiles;
  Ranking TopUploadKilos;
  Ranking TopDownloadFiles;
  Ranking TopDownloadKilos;
};

/// Sets every entry of the six rankings to value 0 and an empty name.
void ClearRankings(Rankings& rankings);

/// Offers one user record to the six rankings, each with its own field:
/// calls (signed 16-bit), messages (unsigned 16-bit) and the four 32-bit
/// file and kilobyte counts.
void RankUser(Rankings& rankings, const UserRecord& user);

/// Whether RankUser would change a ranking: whether a field beats its
/// ranking's entry 15. Told at once for the many users who stand in none.
inline bool EntersRankings(const Rankings& rankings, const UserRecord& user) {
  return user.Calls > rankings.TopCallers.back().Value || user.Messages > rankings.TopWriters.back().Value ||
         user.UploadFiles > rankings.TopUploadFiles.back().Value ||
         user.UploadKilos > rankings.TopUploadKilos.back().Value ||
         user.DownloadFiles > rankings.TopDownloadFiles.back().Value ||
         user.DownloadKilos > rankings.TopDownloadKilos.back().Value;
}

/// Puts `value` and `name` in at the first entry whose value is smaller,
/// moving the entries below it down one place and dropping entry 15. A
/// value no greater than entry 15's changes nothing, so equal values keep
/// their order of arrival and values of 0 or less never enter.
void OfferEntry(Ranking& ranking, std::int32_t value, const Str255& name);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_RANKINGS_H_
