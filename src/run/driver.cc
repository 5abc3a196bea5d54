/*
 * Carries out one run from clock to exit status. Run passes the data along: the configuration
 * names the inputs, the scans turn them into totals, rankings and a tally, and the section writers
 * put these into the display pair. Any phase may end the run by throwing RunEnd, which RunOrvanta
 * turns into the status before it tidies up and shows the last screen.
 */
#include "run/driver.h"

#include "console/console.h"
#include "console/version.h"
#include "input/callers_log.h"
#include "input/user_file.h"
#include "output/display_pair.h"
#include "output/sections.h"
#include "platform/short_string.h"
#include "run/config.h"

namespace orvanta {
namespace {

// The seed is the time of day in hundredths of a second.
std::uint32_t SeedFromTimeOfDay(const ClockReading& now) {
  // 01:02:03.04 gives (62 * 60 + 3) * 100 + 4 = 372304; the day's largest value, 8639999, fits
  // easily in 32 bits.
  return ((now.Hour * 60u + now.Minute) * 60u + now.Second) * 100u + now.Hundredths;
}

RunStamp ReadRunStamp(Platform& platform) {
  const ClockReading now = platform.Now();
  return RunStamp{now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second};
}

void DrawScreenHead(Platform& platform, Console& console) {
  console.Use(ConsoleColors::kStep);
  // Clearing paints with the colours in use, so the step colours are set first; the ClrEol below
  // then repaints row 1 for the banner.
  console.ClrScr();
  console.Use(ConsoleColors::kBanner);
  console.ClrEol();
  console.WriteLine({"       ", kProgramVersion, " ", kMakerNotice});
  console.Use(ConsoleColors::kStep);
  // Two empty lines put the memory line on row 4, where the record counter later appears at column
  // 50. Another line here would shift the messages against the fixed counter rows.
  console.WriteLine();
  console.WriteLine();
  const Str255 memory = Decimal(static_cast<std::int64_t>(platform.MemoryAvailable()));
  console.WriteLine({">  Memory left ", memory, "."});
}

// The phases in their order, each handed what it reads and what it fills.
void Run(Platform& platform, Console& console, DisplayPair& display) {
  platform.SeedRandom(SeedFromTimeOfDay(platform.Now()));
  const RunStamp stamp = ReadRunStamp(platform);
  DrawScreenHead(platform, console);

  Config config;
  ReadConfig(platform.Files(), console, &config);
  Inputs inputs = OpenInputs(platform.Files(), console, config);

  UserTotals totals;
  Rankings rankings;
  // Hands the open file over to the scan; UsersPath is a separate member and stays valid.
  ScanUsers(std::move(inputs.Users), inputs.UsersPath, config.SkipList, console, &totals, &rankings);
  // Undoes the colours and cursor position that a counter leaves behind.
  console.Use(ConsoleColors::kStep);
  console.GotoXY(1, 10);

  CallTally tally;
  ScanCallersLog(std::move(inputs.Log), inputs.LogPath, console, &tally);
  console.Use(ConsoleColors::kStep);
  console.GotoXY(1, 11);

  // Opened after both scans, so a run that ends during them leaves the previous bulletin alone.
  display.Open(config.DisplayBase);
  WriteCallStatistics(tally, config.BbsName, display);
  WriteHourChart(tally, display);
  WriteActivityRates(totals, display);
  WriteTopSections(rankings, display);
  WriteClosingLines(stamp, display);
  display.Close();

  console.Use(ConsoleColors::kStep);
  console.WriteLine(">  Everything ready! Have a nice day!");
}

}  // namespace

int RunOrvanta(Platform& platform) {
  // Both objects live outside the try block because they are still needed after a RunEnd.
  Console console(platform);
  DisplayPair display(platform, console);
  int status = 0;
  try {
    Run(platform, console, display);
  } catch (const RunEnd& end) {
    status = end.Status;
  }
  // Whatever ended the run, a bulletin that was not completed is dropped
  // and the previous one stays.
  display.Discard();
  // Reached after a complete run and after any RunEnd, so the final screen is shown once either
  // way.
  console.Present(true);
  return status;
}

}  // namespace orvanta
