#include "run/driver.h"

#include <cstdio>
#include <exception>
#include <new>

#include "console/console.h"
#include "build/version.h"
#include "input/callers_log.h"
#include "input/user_file.h"
#include "output/display_pair.h"
#include "output/sections.h"
#include "platform/short_string.h"
#include "platform/standard_output.h"
#include "run/command_line.h"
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
  ScanUsers(std::move(inputs.Users), inputs.UsersPath, config.SkipList, console, &totals, &rankings);
  console.Use(ConsoleColors::kStep);
  console.GotoXY(1, 10);

  CallTally tally;
  ScanCallersLog(std::move(inputs.Log), inputs.LogPath, console, platform.Threads(), &tally);
  console.Use(ConsoleColors::kStep);
  console.GotoXY(1, 11);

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

// The run to its end, whatever ends it; its exit status. Anything thrown
// that is not one of the run's own endings (memory running out, as
// std::bad_alloc) ends it as a failure does, with heap overflow.
int RunToItsEnd(Platform& platform, Console& console, DisplayPair& display) {
  // What went wrong, kept without the heap: no memory may be left.
  char what[128] = "an unexpected failure";
  try {
    Run(platform, console, display);
    return 0;
  } catch (const RunEnd& end) {
    return end.Status;
  } catch (const std::bad_alloc&) {
    std::snprintf(what, sizeof what, "%s", "out of memory");
  } catch (const std::exception& e) {
    std::snprintf(what, sizeof what, "%s", e.what());
  } catch (...) {
    // Handled below, out of this handler, so that the exception is let go
    // before the message is written.
  }
  try {
    FailRun(console, kHeapOverflow, site::kRunOther, {}, what);
  } catch (const RunEnd& end) {
    return end.Status;  // 203, or a break noticed as the message was written
  } catch (...) {
    // Not even the message could be written; the status still says it.
  }
  return kHeapOverflow;
}

// An ending before there is a platform, and so a screen: the runtime
// error alone on standard output, at the cursor of whatever shows it.
int EndWithoutPlatform(const char* what) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\n", kHeapOverflow, site::kRunOther.Segment,
                site::kRunOther.Offset);
  WriteStandardOutput(text);
  char line[192];
  std::snprintf(line, sizeof line, "orvanta: %s: %s\n", site::kRunOther.Doing, what);
  WriteStandardError(line);
  return kHeapOverflow;
}

// Status 0 even where standard output takes nothing, a pipe whose reader
// has gone included: the text asked for is all there is to do.
int Answer(const std::string& text) {
  WriteStandardOutput(text);
  return 0;
}

int MainOrThrow(int argc, const char* const* argv, PlatformMaker make_platform) {
  // A request for help or the version is answered before the platform is
  // made: it touches no file, no lock and no screen.
  switch (RequestOf(argc, argv)) {
    case CommandRequest::kUsage:
      return Answer(UsageText());
    case CommandRequest::kVersion:
      return Answer(VersionLine());
    case CommandRequest::kRun:
      break;
  }
  const std::unique_ptr<Platform> platform = make_platform();
  return platform->Finish(RunOrvanta(*platform));
}

}  // namespace

int RunOrvanta(Platform& platform) {
  Console console(platform);
  DisplayPair display(platform, console);
  const int status = RunToItsEnd(platform, console, display);
  // Whatever ended the run, a bulletin that was not completed is dropped
  // and the previous one stays.
  display.Discard();
  try {
    console.Present(true);  // puts the terminal back
  } catch (...) {
    // With no memory left even for the last screen, the status still says
    // how the run ended.
  }
  return status;
}

int OrvantaMain(int argc, const char* const* argv, PlatformMaker make_platform) {
  try {
    return MainOrThrow(argc, argv, make_platform);
  } catch (const std::bad_alloc&) {
    return EndWithoutPlatform("out of memory");
  } catch (const std::exception& e) {
    return EndWithoutPlatform(e.what());
  } catch (...) {
    return EndWithoutPlatform("an unexpected failure");
  }
}

}  // namespace orvanta
