#ifndef ORVANTA_OUTPUT_SECTIONS_H_
#define ORVANTA_OUTPUT_SECTIONS_H_

#include <cstdint>
#include <string_view>

#include "platform/short_string.h"

namespace orvanta {

struct RunState;
struct RankEntry;

/// The bulletin's sections, in the order the run writes them.
void WriteCallStatistics(RunState& state);
void WriteHourChart(RunState& state);
void WriteActivityRates(RunState& state);
void WriteTopSections(RunState& state);
void WriteClosingLines(RunState& state);

}  // namespace orvanta

#endif  // ORVANTA_OUTPUT_SECTIONS_H_
