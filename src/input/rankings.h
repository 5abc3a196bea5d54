#ifndef ORVANTA_INPUT_RANKINGS_H_
#define ORVANTA_INPUT_RANKINGS_H_

#include <cstdint>

#include "platform/short_string.h"
#include "run/run_state.h"

namespace orvanta {

/// Sets every entry of the six rankings to value 0 and an empty name.
void ClearRankings(Rankings& rankings);

/// Offers one user record to the six rankings, each with its own field:
/// calls (signed 16-bit), messages (unsigned 16-bit) and the four 32-bit
/// file and kilobyte counts.
void RankUser(Rankings& rankings, const UserRecord& user);

/// Puts `value` and `name` in at the first entry whose value is smaller,
/// moving the entries below it down one place and dropping entry 15. A
/// value no greater than entry 15's changes nothing, so equal values keep
/// their order of arrival and values of 0 or less never enter.
void OfferEntry(Ranking& ranking, std::int32_t value, const Str255& name);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_RANKINGS_H_
