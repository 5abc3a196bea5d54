#include <windows.h>

#include <iterator>

#include "platform/win32_dos_error.h"

#include "platform/cp437.h"

namespace orvanta {

int DosErrorFromWin32(unsigned long err) {
  switch (err) {
    case ERROR_SUCCESS:
      return dos::kOk;
    case ERROR_FILE_NOT_FOUND:
      return dos::kFileNotFound;
    // A missing drive, folder, share or server, and names that cannot be
    // one: DOS's open, create, delete and rename gave 3 for each, a drive
    // letter with no drive behind it included.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_REM_NOT_LIST:
    case ERROR_BAD_NETPATH:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_NET_OR_BAD_PATH:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
      return dos::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return dos::kTooManyOpenFiles;
    case ERROR_LOCK_VIOLATION:
      return dos::kLockViolation;
    case ERROR_HANDLE_DISK_FULL:  // no room for a new entry: see the table in dos_error.h
    case ERROR_DISK_FULL:
      return dos::kAccessDenied;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_DELETE_PENDING:  // removed while a node still has it open
    case ERROR_SHARING_VIOLATION:  // a node holds the file open
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_WRITE_PROTECT:
    default:
      return dos::kAccessDenied;
  }
}

std::string Win32Message(unsigned long err) noexcept {
  wchar_t wide[512];
  // Language 0: the user's language, else the system's, else English.
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0, wide,
                                  static_cast<DWORD>(std::size(wide)), nullptr);
  while (length > 0 && (wide[length - 1] == L'\n' || wide[length - 1] == L'\r' || wide[length - 1] == L' ')) --length;
  if (length == 0) return {};
  char utf8[4 * std::size(wide)];
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), utf8,
                                          static_cast<int>(sizeof utf8), nullptr, nullptr);
  try {
    return std::string(utf8, bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
  } catch (...) {
    return {};
  }
}

FileStatus StatusFromWin32(unsigned long err, std::string_view cp437_path) noexcept {
  const int number = DosErrorFromWin32(err);
  try {
    return FileStatus(number, static_cast<int>(err), Cp437ToUtf8(cp437_path), Win32Message(err));
  } catch (...) {
    return FileStatus(number, static_cast<int>(err));
  }
}

}  // namespace orvanta
