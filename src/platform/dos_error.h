#ifndef ORVANTA_PLATFORM_DOS_ERROR_H_
#define ORVANTA_PLATFORM_DOS_ERROR_H_

#include <string>

namespace orvanta {

/// The failure numbers that the run reports, as DOS gave them. 0 is
/// success throughout the file layer.
namespace dos {
inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kLockViolation = 33;  // another holder has the lock
inline constexpr int kDiskRead = 100;   // a record read short
inline constexpr int kDiskWrite = 101;  // a write failed or was taken in part
}  // namespace dos

/// The one table from an operating system error to a DOS failure number.
/// `path` tells "file not found" (2) from "path not found" (3): a missing
/// file in a missing directory is 3.
int DosErrorFromErrno(int err, const std::string& path);

/// The same table for the Win32 API's error codes, on Windows. The codes
/// that DOS had keep their numbers there, since Windows took them over.
int DosErrorFromWin32(unsigned long err);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_DOS_ERROR_H_
