#ifndef ORVANTA_PLATFORM_WIN32_FILES_H_
#define ORVANTA_PLATFORM_WIN32_FILES_H_

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvanta {

/// The file system of a Windows machine. Paths are taken as the BBS writes
/// them, drive letters and backslashes as they stand; names are matched
/// without regard to case by the file system itself.
std::unique_ptr<FileSystem> NewWin32FileSystem();

/// The system calls that open, read, write, replace and lock files, behind
/// one seam so that a test can see each call's arguments as the system
/// would get them and fail the call: wine refuses the rename by handle and
/// shows no lock's range as Windows has it, so what those calls are given
/// is checked here rather than by what they do, and no disk of a test's
/// fills up or fails to flush. Each is the call of that name, with no
/// security attributes, template file or event, and gives the Win32 error
/// code, 0 for success.
class Win32FileCalls {
 public:
  virtual ~Win32FileCalls() = default;
  /// CreateFileW; `*file` is the open handle, or INVALID_HANDLE_VALUE on a
  /// failure.
  virtual DWORD Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                     HANDLE* file);
  /// SetFileInformationByHandle of the `size` bytes at `info`.
  virtual DWORD SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS info_class, const void* info, DWORD size);
  /// LockFileEx of the bytes from `at`'s offset.
  virtual DWORD Lock(HANDLE file, DWORD flags, DWORD length_low, DWORD length_high, OVERLAPPED* at);
  /// MoveFileExW.
  virtual DWORD Move(const std::wstring& from, const std::wstring& to, DWORD flags);
  /// GetFileAttributesW; INVALID_FILE_ATTRIBUTES when there is no file.
  virtual DWORD Attributes(const std::wstring& path);
  /// What the open `file` is: GetFileType's answer in `*type`, and the
  /// attributes of GetFileInformationByHandleEx's FileAttributeTagInfo in
  /// `*attributes`.
  virtual DWORD Describe(HANDLE file, DWORD* type, DWORD* attributes);
  /// ReadFile of up to `size` bytes, at `at`'s offset when it is given;
  /// `*read` is how many came.
  virtual DWORD Read(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* at);
  /// WriteFile of `size` bytes where the file stands; `*written` is how
  /// many it took.
  virtual DWORD Write(HANDLE file, const void* data, DWORD size, DWORD* written);
  /// FlushFileBuffers.
  virtual DWORD Flush(HANDLE file);
  /// CloseHandle.
  virtual DWORD Close(HANDLE file);
  /// Sleep.
  virtual void Pause(DWORD milliseconds);
};

/// FileRenameInfoEx, the class of the POSIX rename by handle, which the
/// cross compiler's headers hide behind a Windows version they never reach.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

/// The same file system, making its calls on files through `calls`, which
/// must outlive it.
std::unique_ptr<FileSystem> NewWin32FileSystem(Win32FileCalls* calls);

/// A path's code page 437 bytes as the UTF-16 name the file API takes.
std::wstring WidePath(std::string_view cp437_path);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_WIN32_FILES_H_
