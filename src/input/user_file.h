#ifndef ORVANTA_INPUT_USER_FILE_H_
#define ORVANTA_INPUT_USER_FILE_H_

namespace orvanta {

struct RunState;

/// Reads every user record that the skip list does not name into the user
/// totals and the six rankings, and closes the user file.
void ScanUsers(RunState& state);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_USER_FILE_H_
