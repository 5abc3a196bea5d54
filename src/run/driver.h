#ifndef ORVANTA_RUN_DRIVER_H_
#define ORVANTA_RUN_DRIVER_H_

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

}  // namespace orvanta

#endif  // ORVANTA_RUN_DRIVER_H_
