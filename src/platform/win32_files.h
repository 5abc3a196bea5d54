#ifndef ORVANTA_PLATFORM_WIN32_FILES_H_
#define ORVANTA_PLATFORM_WIN32_FILES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvanta {

/// The file system of a Windows machine. Paths are taken as the BBS writes
/// them, drive letters and backslashes as they stand; names are matched
/// without regard to case by the file system itself.
std::unique_ptr<FileSystem> NewWin32FileSystem();

/// The system calls by which a file takes another's place, and the lock's,
/// behind one seam so that a test can see what they are asked and fail
/// them: wine shows neither the POSIX rename nor a lock's range as Windows
/// has them. Each gives the Win32 error code, 0 for success.
class Win32FileCalls {
 public:
  virtual ~Win32FileCalls() = default;
  /// LockFileEx, exclusive and without waiting, of `length` bytes from
  /// `offset` of the open file `file`.
  virtual unsigned long Lock(void* file, std::uint64_t offset, std::uint64_t length);
  /// SetFileInformationByHandle with FileRenameInfoEx on `from` opened for
  /// DELETE, onto the full path `to`, with the FILE_RENAME_FLAG_* `flags`.
  virtual unsigned long RenameByHandle(const std::wstring& from, const std::wstring& to, unsigned long flags);
  /// MoveFileExW with the MOVEFILE_* `flags`.
  virtual unsigned long Move(const std::wstring& from, const std::wstring& to, unsigned long flags);
  /// GetFileAttributesW; INVALID_FILE_ATTRIBUTES when there is no file.
  virtual unsigned long Attributes(const std::wstring& path);
  virtual void Pause(unsigned long milliseconds);
};

/// The same file system, replacing and locking files through `calls`, which must
/// outlive it.
std::unique_ptr<FileSystem> NewWin32FileSystem(Win32FileCalls* calls);

/// A path's code page 437 bytes as the UTF-16 name the file API takes.
std::wstring WidePath(std::string_view cp437_path);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_WIN32_FILES_H_
