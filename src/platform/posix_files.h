#ifndef ORVANTA_PLATFORM_POSIX_FILES_H_
#define ORVANTA_PLATFORM_POSIX_FILES_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvanta {

/// The system calls that the file system makes in a folder and on the files
/// it opens, behind one seam so that a test can fail any of them with the
/// errno it chooses, or act between two of them, while the rest stays real.
/// Each is the call of that name and gives its errno, 0 for success.
class PosixFileCalls {
 public:
  virtual ~PosixFileCalls() = default;
  /// openat; `*fd` is the new descriptor, or -1 on a failure.
  virtual int OpenAt(int dir, const char* name, int flags, mode_t mode, int* fd);
  /// fstatat.
  virtual int StatAt(int dir, const char* name, int flags, struct stat* st);
  /// unlinkat of a file.
  virtual int UnlinkAt(int dir, const char* name);
  /// renameat.
  virtual int RenameAt(int from_dir, const char* from, int to_dir, const char* to);
  /// linkat, which gives a link the second name itself.
  virtual int LinkAt(int from_dir, const char* from, int to_dir, const char* to);
  /// flock.
  virtual int Lock(int fd, int operation);
  /// fsync.
  virtual int Sync(int fd);
  /// syncfs: the whole file system of `fd`.
  virtual int SyncFileSystem(int fd);
  /// fchown.
  virtual int ChangeOwner(int fd, uid_t owner, gid_t group);
  /// fchmod.
  virtual int ChangeMode(int fd, mode_t mode);
  /// read; `*got` is how many bytes came.
  virtual int Read(int fd, void* buffer, std::size_t n, std::size_t* got);
  /// pread at `offset`; `*got` is how many bytes came.
  virtual int ReadAt(int fd, void* buffer, std::size_t n, off_t offset, std::size_t* got);
  /// write; `*written` is how many bytes it took.
  virtual int Write(int fd, const void* data, std::size_t n, std::size_t* written);
  /// close.
  virtual int Close(int fd);
};

/// Where a file system tells the sysop what it met: whole lines, for
/// standard error.
using FileSystemNotice = std::function<void(std::string_view line)>;

/// The real file system of a POSIX machine. It tells `notice`, once a run,
/// of a folder that holds more than one name that differs from the one it
/// took only in case.
std::unique_ptr<FileSystem> NewPosixFileSystem(FileSystemNotice notice = {});

/// The same file system, making its calls in a folder through `calls`,
/// which must outlive it.
std::unique_ptr<FileSystem> NewPosixFileSystem(PosixFileCalls* calls, FileSystemNotice notice = {});

/// A configuration path in the machine's form: backslashes become slashes.
std::string NativePath(std::string_view dos_path);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_POSIX_FILES_H_
