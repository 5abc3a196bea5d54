// Placeholder until the readers are built: they only close their files.
#include "input/callers_log.h"
#include "input/user_file.h"
#include "run/run_state.h"

namespace orvanta {
void ScanUsers(RunState& state) {
  state.console.Use(ConsoleColors::kStep);
  state.console.WriteLine(Str255("\xFB  Processing ") + state.UsersPath.view() + "..");
  state.console.WriteLine(Str255(">  Skipping records: ") + state.config.SkipList.view() + ".");
  state.users_file.reset();
}
void ScanCallersLog(RunState& state) {
  state.console.WriteLine(Str255("\xFB  Processing ") + state.LogPath.view() + "..");
  state.callers_log.reset();
}
}  // namespace orvanta
