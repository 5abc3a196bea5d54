#ifndef ORVANTA_INPUT_CALLERS_LOG_H_
#define ORVANTA_INPUT_CALLERS_LOG_H_

namespace orvanta {

struct RunState;

/// Reads the callers log into the call tally and closes it.
void ScanCallersLog(RunState& state);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_CALLERS_LOG_H_
