#ifndef ORVANTA_PLATFORM_WIN32_DOS_ERROR_H_
#define ORVANTA_PLATFORM_WIN32_DOS_ERROR_H_

#include "platform/dos_error.h"

namespace orvanta {

/// The table for the Win32 API's error codes, on Windows. The codes that
/// DOS had keep their numbers there, since Windows took them over.
int DosErrorFromWin32(unsigned long err);

/// A refusal of the Win32 API as a status: its DOS number, the Win32
/// error code as its cause.
inline FileStatus StatusFromWin32(unsigned long err) {
  return FileStatus(DosErrorFromWin32(err), static_cast<int>(err));
}

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_WIN32_DOS_ERROR_H_
