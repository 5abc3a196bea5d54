#ifndef ORVANTA_RUN_DRIVER_H_
#define ORVANTA_RUN_DRIVER_H_

#include "platform/platform.h"

namespace orvanta {

/// One whole run of the program on `platform`; returns the exit status.
int RunOrvanta(Platform& platform);

}  // namespace orvanta

#endif  // ORVANTA_RUN_DRIVER_H_
