#ifndef ORVANTA_PLATFORM_WIN32_DOS_ERROR_H_
#define ORVANTA_PLATFORM_WIN32_DOS_ERROR_H_

#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace orvanta {

/// The table for the Win32 API's error codes, on Windows. The codes that
/// DOS had keep their numbers there, since Windows took them over.
int DosErrorFromWin32(unsigned long err);

/// The system's words for the Win32 error `err`, in the system's language,
/// as UTF-8 without the line end; empty where it has none.
std::string Win32Message(unsigned long err) noexcept;

/// A refusal of the Win32 API as a status: its DOS number, the Win32
/// error code as its cause, the file `cp437_path` as given and the system's
/// words for it.
FileStatus StatusFromWin32(unsigned long err, std::string_view cp437_path) noexcept;

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_WIN32_DOS_ERROR_H_
