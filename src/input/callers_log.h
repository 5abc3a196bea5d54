#ifndef ORVANTA_INPUT_CALLERS_LOG_H_
#define ORVANTA_INPUT_CALLERS_LOG_H_

#include "input/substring_set.h"

namespace orvanta {

struct RunState;

/// Reads the callers log into the call tally and closes it. `marking`
/// chooses the search code, so that the tests and the fuzzer hold each
/// way of marking against the plain one on the same machine; a way the
/// machine lacks marks plainly.
void ScanCallersLog(RunState& state, SubstringSet::Marking marking = SubstringSet::Marking::kFastest);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_CALLERS_LOG_H_
