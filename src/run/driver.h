#ifndef ORVANTA_RUN_DRIVER_H_
#define ORVANTA_RUN_DRIVER_H_

#include <memory>

#include "console/run_end.h"
#include "platform/platform.h"

namespace orvanta {

/// Where the run fails outside its phases, as "Runtime error NNN at
/// SSSS:OOOO." shows it.
namespace site {
inline constexpr FailSite kRunOther{0x0005, 0x0021, "cannot go on"};  // whatever else ended the run
}  // namespace site

/// One whole run of the program on `platform`; returns the exit status.
int RunOrvanta(Platform& platform);

/// Makes the platform that a run goes on.
using PlatformMaker = std::unique_ptr<Platform> (*)();

/// The program from the first line of main to its exit status: a request
/// for help or the version answered on standard output, else one run on
/// the platform that `make_platform` makes, ended as the platform ends it
/// (Platform::Finish). Whatever fails before the run has its platform, the
/// making of it included, ends as a run ends: memory running out is 203,
/// its runtime error on standard output and its line on standard error.
int OrvantaMain(int argc, const char* const* argv, PlatformMaker make_platform);

}  // namespace orvanta

#endif  // ORVANTA_RUN_DRIVER_H_
