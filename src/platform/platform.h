#ifndef ORVANTA_PLATFORM_PLATFORM_H_
#define ORVANTA_PLATFORM_PLATFORM_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/files.h"
#include "platform/screen.h"
#include "platform/workers.h"

namespace orvanta {

/// The local date and time as the clock gives them.
struct ClockReading {
  std::uint16_t Year = 0;
  std::uint16_t Month = 1;
  std::uint16_t Day = 1;
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
  std::uint16_t Hundredths = 0;
};

/// Everything the run asks of the machine: files, threads, clock, random
/// source, free memory, the keyboard break and the place where the console screen
/// is shown. Tests replace it whole, or a call or two of it (see
/// testing/fake_platform.h).
class Platform {
 public:
  virtual ~Platform() = default;

  virtual FileSystem& Files() = 0;
  /// The threads that a scan may share its work out to.
  virtual Workers& Threads() = 0;
  virtual ClockReading Now() = 0;
  virtual void SeedRandom(std::uint32_t seed) = 0;
  /// A whole number drawn uniformly from 0 to `bound` - 1.
  virtual int RandomBelow(int bound) = 0;
  /// Bytes of memory still available to the run.
  virtual std::uint64_t MemoryAvailable() = 0;
  /// Whether a keyboard break or a stop request has come since the last
  /// call; asking clears it.
  virtual bool TakeBreak() = 0;
  /// The stop request that has come, 0 when none: on POSIX the number of
  /// a SIGTERM, SIGHUP or SIGQUIT. A break that comes with one ends the run
  /// as a keyboard break does for the files, without its "^C" and with
  /// status 128 + the number. It stays set for Finish.
  virtual int StopRequest() { return 0; }
  /// The last thing the program does: ends the process by the stop
  /// request that came, as if it had not been caught; returns `status`
  /// when none came.
  virtual int Finish(int status) { return status; }
  /// Waits a little, as while another run holds the display pair's lock.
  virtual void Pause(std::chrono::milliseconds how_long) { std::this_thread::sleep_for(how_long); }
  /// Shows the screen as it now is. Called after console changes with
  /// `final` false (an implementation skips frames that come too soon),
  /// and once with `final` true when the run ends, however it ends.
  virtual void Present(const Screen& screen, bool final) = 0;
  /// Writes `text`, whole lines for the sysop, to standard error, beside
  /// the screen: what failed and why. Text that comes while the screen is
  /// live on a terminal may be held back until the final screen is shown,
  /// so that the two do not mix; a failure to write is let go.
  virtual void WriteError(std::string_view text) = 0;
  /// Shows the screen as it now is, even if a frame was shown a moment
  /// ago: before the run waits, so that the screen never lags behind a
  /// run that stands still.
  virtual void PresentNow(const Screen& screen) { Present(screen, false); }
};

/// The machine this runs on: its file system, clock and terminal, with the
/// keyboard break (SIGINT) and the stop requests (SIGTERM, SIGHUP, SIGQUIT)
/// caught for the run, but for those that were ignored when it began.
std::unique_ptr<Platform> NewHostPlatform();

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_PLATFORM_H_
