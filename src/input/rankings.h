#ifndef ORVANTA_INPUT_RANKINGS_H_
#define ORVANTA_INPUT_RANKINGS_H_

#include <array>
#include <cstdint>
#include <utility>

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

/// A field of the user record as a ranking holds it: widened into a
/// RankEntry's Value as the field's own type says (with sign for calls and
/// the 32-bit fields, without for messages), which keeps its order.
template <auto Field>
constexpr std::int32_t Widened(const UserRecord& user) {
  return user.*Field;
}

/// One of the six rankings: where the rankings keep it and the record's
/// value that it ranks. (The title of its table is the output's.)
struct RankedField {
  Ranking Rankings::*Entries;
  std::int32_t (*ValueOf)(const UserRecord& user);
};

/// The six rankings.
inline constexpr std::array<RankedField, 6> kRankedFields{{
    {&Rankings::TopCallers, &Widened<&UserRecord::Calls>},
    {&Rankings::TopWriters, &Widened<&UserRecord::Messages>},
    {&Rankings::TopUploadFiles, &Widened<&UserRecord::UploadFiles>},
    {&Rankings::TopUploadKilos, &Widened<&UserRecord::UploadKilos>},
    {&Rankings::TopDownloadFiles, &Widened<&UserRecord::DownloadFiles>},
    {&Rankings::TopDownloadKilos, &Widened<&UserRecord::DownloadKilos>},
}};

/// Sets every entry of the six rankings to value 0 and an empty name.
void ClearRankings(Rankings& rankings);

/// Offers one user record to the six rankings, each with its own field.
void RankUser(Rankings& rankings, const UserRecord& user);

/// Whether RankUser would change a ranking: whether a field beats its
/// ranking's entry 15. Told at once for the many users who stand in none.
inline bool EntersRankings(const Rankings& rankings, const UserRecord& user) {
  // Unrolled at compile time: asked for every record, and a loop over the
  // table's function pointers cost four times the six comparisons.
  return [&]<std::size_t... kField>(std::index_sequence<kField...>) {
    return ((kRankedFields[kField].ValueOf(user) > (rankings.*kRankedFields[kField].Entries).back().Value) || ...);
  }(std::make_index_sequence<kRankedFields.size()>());
}

/// Puts `value` and `name` in at the first entry whose value is smaller,
/// moving the entries below it down one place and dropping entry 15. A
/// value no greater than entry 15's changes nothing, so equal values keep
/// their order of arrival and values of 0 or less never enter.
void OfferEntry(Ranking& ranking, std::int32_t value, const Str255& name);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_RANKINGS_H_
