#ifndef ORVANTA_PLATFORM_POSIX_DOS_ERROR_H_
#define ORVANTA_PLATFORM_POSIX_DOS_ERROR_H_

#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace orvanta {

/// The table for POSIX errno values. `path` tells "file not found" (2) from
/// "path not found" (3): a missing file in a missing directory is 3.
int DosErrorFromErrno(int err, const std::string& path);

/// The system's words for errno `err`, in the language of the locale that
/// the environment gives (LANG, LC_ALL, LC_MESSAGES), which only this call
/// uses: the run itself keeps the C locale. Valid until the next call.
std::string_view ErrnoMessage(int err);

/// Where `path` (as found on disk) was not found and begins with a drive,
/// "C:/", that is no folder or link in the current folder: the hint that
/// says so. Empty otherwise.
std::string DriveHint(int err, const std::string& path) noexcept;

/// A refusal of the POSIX system as a status: its DOS number, errno as its
/// cause, `path` (as found on disk), the system's words for it and the
/// hint at a missing drive.
inline FileStatus StatusFromErrno(int err, const std::string& path) {
  return FileStatus(DosErrorFromErrno(err, path), err, path, ErrnoMessage(err), DriveHint(err, path));
}

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_POSIX_DOS_ERROR_H_
