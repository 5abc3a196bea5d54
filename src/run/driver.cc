#include "run/driver.h"

#include "input/callers_log.h"
#include "input/user_file.h"
#include "output/display_pair.h"
#include "output/sections.h"
#include "platform/short_string.h"
#include "run/config.h"
#include "run/run_state.h"
#include "run/version.h"

namespace orvanta {
namespace {

// The seed is the time of day in hundredths of a second.
std::uint32_t SeedFromTimeOfDay(const ClockReading& now) {
  return ((now.Hour * 60u + now.Minute) * 60u + now.Second) * 100u + now.Hundredths;
}

RunStamp ReadRunStamp(Platform& platform) {
  const ClockReading now = platform.Now();
  return RunStamp{now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second};
}

void DrawScreenHead(RunState& state) {
  Console& console = state.console;
  console.Use(ConsoleColors::kStep);
  console.ClrScr();
  console.Use(ConsoleColors::kBanner);
  console.ClrEol();
  console.WriteLine({"       ", kProgramVersion, " ", kMakerNotice});
  console.Use(ConsoleColors::kStep);
  console.WriteLine();
  console.WriteLine();
  const Str255 memory = Decimal(static_cast<std::int64_t>(state.platform.MemoryAvailable()));
  console.WriteLine({">  Memory left ", memory, "."});
}

void Run(RunState& state) {
  state.platform.SeedRandom(SeedFromTimeOfDay(state.platform.Now()));
  state.EscPrefix = "\x1B[";
  state.stamp = ReadRunStamp(state.platform);
  DrawScreenHead(state);

  ReadConfig(state);
  OpenInputs(state);

  ScanUsers(state);
  state.console.Use(ConsoleColors::kStep);
  state.console.GotoXY(1, 10);

  ScanCallersLog(state);
  state.console.Use(ConsoleColors::kStep);
  state.console.GotoXY(1, 11);

  OpenDisplayPair(state);
  WriteCallStatistics(state);
  WriteHourChart(state);
  WriteActivityRates(state);
  WriteTopSections(state);
  WriteClosingLines(state);
  CloseDisplayPair(state);

  state.console.Use(ConsoleColors::kStep);
  state.console.WriteLine(">  Everything ready! Have a nice day!");
}

}  // namespace

int RunOrvanta(Platform& platform) {
  RunState state(platform);
  int status = 0;
  try {
    Run(state);
  } catch (const RunEnd& end) {
    status = end.Status;
  }
  // Whatever ended the run, a bulletin that was not completed is dropped
  // and the previous one stays.
  DiscardDisplayPair(state);
  state.console.Present(true);
  return status;
}

}  // namespace orvanta
