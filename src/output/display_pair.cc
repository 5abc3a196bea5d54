// Placeholder until the display file pair is built.
#include "output/display_pair.h"

#include "run/run_state.h"

namespace orvanta {

void OpenDisplayPair(RunState& state) {
  state.console.Use(ConsoleColors::kStep);
  state.console.WriteLine(Str255("\xFB  Deleting old display files ") + state.config.DisplayBase.view() +
                          ".CLR/BBS..");
  state.console.WriteLine("\xFB  Creating new display files..");
}
void EmitLine(RunState&, std::string_view) {}
void EmitPart(RunState&, std::string_view) {}
void PickColor(RunState&) {}
void CloseDisplayPair(RunState&) {}
void DiscardDisplayPair(RunState&) noexcept {}

}  // namespace orvanta
