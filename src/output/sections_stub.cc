// Placeholder until the sections are built.
#include "output/sections.h"

namespace orvanta {
void WriteCallStatistics(RunState&) {}
void WriteHourChart(RunState&) {}
void WriteActivityRates(RunState&) {}
void WriteTopSections(RunState&) {}
void WriteClosingLines(RunState&) {}
}  // namespace orvanta
