#include "platform/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/posix_dos_error.h"
#include "platform/posix_signals.h"
#include "platform/path.h"
#include "platform/read_ahead.h"

namespace orvanta {
namespace {

// `name` in `folder` (a native folder with its last slash, empty for the
// current one) as DOS finds it: the exact name when something has it,
// else the first name in byte order that differs from it only in the case
// of ASCII letters; the exact name when none does, for the call to fail on.
std::string FindName(const std::string& folder, std::string_view name) {
  const std::string exact = folder + std::string(name);
  struct stat st {};
  if (name.empty() || ::lstat(exact.c_str(), &st) == 0 || errno != ENOENT) return std::string(name);
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (d == nullptr) return std::string(name);
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view candidate = entry->d_name;
    if (EqualFoldingCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  ::closedir(d);
  return best ? *best : std::string(name);
}

// A native path with each of its folders found as DOS finds it, and its
// last name too when `match` asks for that: a board copied from DOS keeps
// its folders in whatever case the copy gave them, and DOS ignores case in
// every part of a path. A drive ("C:") is a folder like any other, here a
// folder or a link in the current one.
std::string FindPath(std::string_view path, NameMatch match) {
  const std::string_view folder = FolderPart(path);
  // The folder is found the same way, up to the root or the current one.
  const std::string found = folder.size() > 1
                                ? FindPath(folder.substr(0, folder.size() - 1), NameMatch::kFoldCase) + '/'
                                : std::string(folder);
  const std::string_view name = NamePart(path);
  return found + (match == NameMatch::kFoldCase ? FindName(found, name) : std::string(name));
}

// A configuration path as this machine finds it: slashes for backslashes,
// each folder found as DOS finds it, and the last name as `match` says.
std::string OnDisk(const std::string& dos_path, NameMatch match = NameMatch::kExact) {
  return FindPath(NativePath(dos_path), match);
}

FileStatus OpenNative(const std::string& dos_path, NameMatch match, int flags, int* fd) {
  const std::string path = OnDisk(dos_path, match);
  do {
    *fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (*fd < 0 && errno == EINTR && !SignalPending());
  // A directory opens for reading on POSIX but never on DOS.
  return *fd >= 0 ? dos::kOk : StatusFromErrno(errno, path);
}

// An open descriptor, closed once: by Close, or when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close().Ignore(kDroppedUnclosed); }

  int get() const { return fd_; }
  FileStatus Close() {
    if (fd_ < 0) return dos::kOk;
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc == 0 ? dos::kOk : StatusFromErrno(errno, "");
  }

 private:
  int fd_;
};

// A write that fails is 101 whatever the cause (see dos_error.h); the
// cause stays beside it.
FileStatus WriteFailure(int err) { return FileStatus(dos::kDiskWrite, err); }

class PosixSequentialFile final : public SequentialFile {
 public:
  explicit PosixSequentialFile(int fd) : fd_(fd) {}
  FileStatus Read(char* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    for (;;) {
      const ssize_t rc = ::read(fd_.get(), buffer, n);
      if (rc >= 0) {
        *got = static_cast<std::size_t>(rc);
        return dos::kOk;
      }
      if (errno != EINTR || SignalPending()) return StatusFromErrno(errno, "");
    }
  }
  FileStatus Close() override { return fd_.Close(); }

 private:
  Descriptor fd_;
};

class PosixRecordFile final : public ReadAheadRecordFile {
 public:
  explicit PosixRecordFile(int fd) : fd_(fd) {}

  FileStatus Size(std::int64_t* bytes) override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return StatusFromErrno(errno, "");
    *bytes = st.st_size;
    return dos::kOk;
  }

  FileStatus Close() override { return fd_.Close(); }

 private:
  FileStatus ReadBlock(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    for (;;) {
      const ssize_t rc = ::pread(fd_.get(), buffer, n, offset);
      if (rc >= 0) {
        *got = static_cast<std::size_t>(rc);
        return dos::kOk;
      }
      if (errno != EINTR || SignalPending()) return StatusFromErrno(errno, "");
    }
  }

  Descriptor fd_;
};

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}

  FileStatus Append(std::string_view data) override {
    while (!data.empty()) {
      const ssize_t rc = ::write(fd_.get(), data.data(), data.size());
      if (rc < 0 && errno == EINTR && !SignalPending()) continue;
      if (rc <= 0) return WriteFailure(rc < 0 ? errno : 0);
      data.remove_prefix(static_cast<std::size_t>(rc));
    }
    return dos::kOk;
  }

  FileStatus Sync() override { return ::fsync(fd_.get()) == 0 ? dos::kOk : WriteFailure(errno); }

  FileStatus Close() override { return fd_.Close(); }

  // The group first, as a change of group may clear mode bits. Only the
  // permission bits are taken: a set-id bit is no bulletin's.
  void TakePermissionsOf(const std::string& model) override {
    struct stat st {};
    if (::lstat(OnDisk(model).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (::fchown(fd_.get(), static_cast<uid_t>(-1), st.st_gid) != 0) {
      // A group the account is not in: the file keeps the account's.
    }
    if (::fchmod(fd_.get(), st.st_mode & 0777) != 0) {
      // A file system without modes (a FAT or SMB mount): as it was made.
    }
  }

 private:
  Descriptor fd_;
};

// flock rather than fcntl: its lock belongs to the open file, so a second
// open in the same process is held off too, and closing another descriptor
// of the file does not drop it. The lock goes with the descriptor.
class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}

 private:
  Descriptor fd_;
};

// Opens the lock file for writing, creating it; one left read-only by
// another user still locks when opened for reading. A link in its place,
// which another account of the folder may have left, is refused.
FileStatus OpenLockFile(const std::string& native, int* fd) {
  *fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (*fd >= 0) return dos::kOk;
  const int err = errno;
  // In a folder that may not be written, the one to make it in, the first
  // refusal is the one to report.
  if (err == EACCES) *fd = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  return *fd >= 0 ? dos::kOk : StatusFromErrno(err, native);
}

// The answers of flock that mean that the file system has no locks (some
// network and FUSE mounts), rather than that this lock may not be had.
bool HasNoLocks(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS; }

class PosixFileSystem final : public FileSystem {
 public:
  FileStatus OpenSequential(const std::string& path, NameMatch match,
                     std::unique_ptr<SequentialFile>* file) override {
    int fd = -1;
    if (FileStatus err = OpenNative(path, match, O_RDONLY, &fd); !err.ok()) return err;
    if (FileStatus err = RefuseDirectory(fd); !err.ok()) return err;
    *file = std::make_unique<PosixSequentialFile>(fd);
    return dos::kOk;
  }

  FileStatus OpenRecords(const std::string& path, NameMatch match, std::unique_ptr<RecordFile>* file) override {
    int fd = -1;
    if (FileStatus err = OpenNative(path, match, O_RDONLY, &fd); !err.ok()) return err;
    if (FileStatus err = RefuseDirectory(fd); !err.ok()) return err;
    *file = std::make_unique<PosixRecordFile>(fd);
    return dos::kOk;
  }

  FileStatus Create(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    const std::string native = OnDisk(path);
    if (::unlink(native.c_str()) != 0 && errno != ENOENT) return StatusFromErrno(errno, native);
    // Should a link come back between the two calls, the create fails
    // rather than follow it.
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return StatusFromErrno(errno, native);
    *file = std::make_unique<PosixWritableFile>(fd);
    return dos::kOk;
  }

  FileStatus Remove(const std::string& path) override {
    const std::string native = OnDisk(path);
    return ::unlink(native.c_str()) == 0 ? dos::kOk : StatusFromErrno(errno, native);
  }

  FileStatus Rename(const std::string& from, const std::string& to) override {
    const std::string native_to = OnDisk(to);
    if (::rename(OnDisk(from).c_str(), native_to.c_str()) == 0) return dos::kOk;
    return StatusFromErrno(errno, native_to);
  }

  FileStatus Link(const std::string& from, const std::string& to) override {
    const std::string native_to = OnDisk(to);
    if (::link(OnDisk(from).c_str(), native_to.c_str()) == 0) return dos::kOk;
    return StatusFromErrno(errno, native_to);
  }

  FileStatus CheckReplaceable(const std::string& path) override {
    const std::string native = OnDisk(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT ? dos::kOk : StatusFromErrno(errno, native);
    return S_ISDIR(st.st_mode) ? dos::kAccessDenied : dos::kOk;
  }

  // A rename is in the folder's entries, which reach the disk only when
  // the folder itself is synced.
  FileStatus SyncFolderOf(const std::string& path) override {
    const std::string native = OnDisk(path);
    const std::string folder(FolderPart(native));
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be written but not read cannot be opened to sync;
    // its entries stand as the system keeps them.
    if (fd < 0) return errno == EACCES ? dos::kOk : WriteFailure(errno);
    const Descriptor folder_fd(fd);  // closed as it goes: only the sync tells
    if (::fsync(fd) == 0) return dos::kOk;
    // EINVAL: a file system that has no way to sync a folder.
    return errno == EINVAL ? dos::kOk : WriteFailure(errno);
  }

  FileStatus TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    const std::string native = OnDisk(path);
    int fd = -1;
    if (FileStatus err = OpenLockFile(native, &fd); !err.ok()) return err;
    auto held = std::make_unique<PosixFileLock>(fd);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR && !SignalPending()) continue;
      if (errno == EWOULDBLOCK) return FileStatus(dos::kLockViolation, errno);
      if (HasNoLocks(errno)) return FileStatus(dos::kInvalidFunction, errno);
      return StatusFromErrno(errno, native);
    }
    *lock = std::move(held);
    return dos::kOk;
  }

  // The folders as given: every call finds them.
  std::string FoundName(const std::string& path) override {
    const std::string native = OnDisk(path);
    const std::string_view folder = FolderPart(native);
    return path.substr(0, FolderPart(NativePath(path)).size()) + FindName(std::string(folder), NamePart(native));
  }

 private:
  static FileStatus RefuseDirectory(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      Descriptor(fd).Close().Ignore("the directory is the failure to report");
      return FileStatus(dos::kAccessDenied, EISDIR);
    }
    return dos::kOk;
  }
};

}  // namespace

std::string NativePath(std::string_view dos_path) { return WithSlashes(dos_path); }

std::unique_ptr<FileSystem> NewPosixFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace orvanta
