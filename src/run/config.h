#ifndef ORVANTA_RUN_CONFIG_H_
#define ORVANTA_RUN_CONFIG_H_

namespace orvanta {

struct RunState;

/// Reads the four lines of KELVARO.CFG into the run's configuration; a
/// file that cannot be opened shows the help text and aborts the run.
void ReadConfig(RunState& state);

/// Builds the two input paths from the work directory and opens both
/// inputs for their scans; one that cannot be opened aborts the run.
void OpenInputs(RunState& state);

}  // namespace orvanta

#endif  // ORVANTA_RUN_CONFIG_H_
