#ifndef ORVANTA_PLATFORM_POSIX_DOS_ERROR_H_
#define ORVANTA_PLATFORM_POSIX_DOS_ERROR_H_

#include <string>

#include "platform/dos_error.h"

namespace orvanta {

/// The table for POSIX errno values. `path` tells "file not found" (2) from
/// "path not found" (3): a missing file in a missing directory is 3.
int DosErrorFromErrno(int err, const std::string& path);

/// A refusal of the POSIX system as a status: its DOS number, errno as
/// its cause.
inline FileStatus StatusFromErrno(int err, const std::string& path) {
  return FileStatus(DosErrorFromErrno(err, path), err);
}

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_POSIX_DOS_ERROR_H_
