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

#include "platform/dos_error.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/read_ahead.h"

namespace orvanta {
namespace {

// The first name in byte order in the directory of `path` that matches its
// last component ignoring case; nothing when there is none.
std::optional<std::string> FindFoldingCase(const std::string& path) {
  const std::string_view name = NamePart(path);
  // The directory with its last slash, or none.
  const std::string dir = path.substr(0, path.size() - name.size());
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(d)) {
    std::string_view candidate = entry->d_name;
    if (EqualFoldingCase(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  ::closedir(d);
  if (!best) return std::nullopt;
  return dir + *best;
}

// Opens `path`, falling back to a case-folded match of its last component.
FileStatus OpenNative(const std::string& dos_path, NameMatch match, int flags, int* fd) {
  const std::string path = NativePath(dos_path);
  *fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (*fd >= 0) return dos::kOk;
  int err = errno;
  if (err == ENOENT && match == NameMatch::kFoldCase) {
    if (auto found = FindFoldingCase(path)) {
      *fd = ::open(found->c_str(), flags | O_CLOEXEC);
      if (*fd >= 0) return dos::kOk;
      err = errno;
    }
  }
  // A directory opens for reading on POSIX but never on DOS.
  return DosErrorFromErrno(err, path);
}

// A file let go without Close has been given up by its owner, after a
// failure of its own or of the run: nobody is left to hear of the close.
constexpr const char* kDroppedUnclosed = "given up without Close";

FileStatus CloseFd(int* fd) {
  if (*fd < 0) return dos::kOk;
  const int rc = ::close(*fd);
  *fd = -1;
  return rc == 0 ? dos::kOk : DosErrorFromErrno(errno, "");
}

class PosixSequentialFile final : public SequentialFile {
 public:
  explicit PosixSequentialFile(int fd) : fd_(fd) {}
  ~PosixSequentialFile() override { CloseFd(&fd_).Ignore(kDroppedUnclosed); }
  FileStatus Read(char* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    for (;;) {
      const ssize_t rc = ::read(fd_, buffer, n);
      if (rc >= 0) {
        *got = static_cast<std::size_t>(rc);
        return dos::kOk;
      }
      if (errno != EINTR) return DosErrorFromErrno(errno, "");
    }
  }
  FileStatus Close() override { return CloseFd(&fd_); }

 private:
  int fd_;
};

class PosixRecordFile final : public ReadAheadRecordFile {
 public:
  explicit PosixRecordFile(int fd) : fd_(fd) {}
  ~PosixRecordFile() override { CloseFd(&fd_).Ignore(kDroppedUnclosed); }

  FileStatus Size(std::int64_t* bytes) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return DosErrorFromErrno(errno, "");
    *bytes = st.st_size;
    return dos::kOk;
  }

  FileStatus Close() override { return CloseFd(&fd_); }

 private:
  FileStatus ReadBlock(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    for (;;) {
      const ssize_t rc = ::pread(fd_, buffer, n, offset);
      if (rc >= 0) {
        *got = static_cast<std::size_t>(rc);
        return dos::kOk;
      }
      if (errno != EINTR) return DosErrorFromErrno(errno, "");
    }
  }

  int fd_;
};

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override { CloseFd(&fd_).Ignore(kDroppedUnclosed); }

  FileStatus Append(std::string_view data) override {
    while (!data.empty()) {
      const ssize_t rc = ::write(fd_, data.data(), data.size());
      if (rc < 0 && errno == EINTR) continue;
      if (rc <= 0) return dos::kDiskWrite;
      data.remove_prefix(static_cast<std::size_t>(rc));
    }
    return dos::kOk;
  }

  FileStatus Sync() override { return ::fsync(fd_) == 0 ? dos::kOk : dos::kDiskWrite; }

  FileStatus Close() override { return CloseFd(&fd_); }

 private:
  int fd_;
};

// flock rather than fcntl: its lock belongs to the open file, so a second
// open in the same process is held off too, and closing another descriptor
// of the file does not drop it.
class PosixFileLock final : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { CloseFd(&fd_).Ignore("the lock goes with the descriptor, closed or not"); }

 private:
  int fd_;
};

// Opens the lock file for writing, creating it; one left read-only by
// another user still locks when opened for reading.
FileStatus OpenLockFile(const std::string& native, int* fd) {
  *fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (*fd < 0 && errno == EACCES) *fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  return *fd >= 0 ? dos::kOk : DosErrorFromErrno(errno, native);
}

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
    if (FileStatus err = OpenNative(path, match, O_RDWR, &fd); !err.ok()) return err;
    *file = std::make_unique<PosixRecordFile>(fd);
    return dos::kOk;
  }

  FileStatus Create(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    const std::string native = NativePath(path);
    const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return DosErrorFromErrno(errno, native);
    *file = std::make_unique<PosixWritableFile>(fd);
    return dos::kOk;
  }

  FileStatus Remove(const std::string& path) override {
    const std::string native = NativePath(path);
    return ::unlink(native.c_str()) == 0 ? dos::kOk : DosErrorFromErrno(errno, native);
  }

  FileStatus Rename(const std::string& from, const std::string& to) override {
    const std::string native_to = NativePath(to);
    if (::rename(NativePath(from).c_str(), native_to.c_str()) == 0) return dos::kOk;
    return DosErrorFromErrno(errno, native_to);
  }

  FileStatus Link(const std::string& from, const std::string& to) override {
    const std::string native_to = NativePath(to);
    if (::link(NativePath(from).c_str(), native_to.c_str()) == 0) return dos::kOk;
    return DosErrorFromErrno(errno, native_to);
  }

  FileStatus CheckReplaceable(const std::string& path) override {
    const std::string native = NativePath(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT ? dos::kOk : DosErrorFromErrno(errno, native);
    return S_ISDIR(st.st_mode) ? dos::kAccessDenied : dos::kOk;
  }

  // A rename is in the folder's entries, which reach the disk only when
  // the folder itself is synced.
  FileStatus SyncFolderOf(const std::string& path) override {
    const std::string native = NativePath(path);
    const auto slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that may be written but not read cannot be opened to sync;
    // its entries stand as the system keeps them.
    if (fd < 0) return errno == EACCES ? dos::kOk : dos::kDiskWrite;
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // EINVAL: a file system that has no way to sync a folder.
    return rc == 0 || err == EINVAL ? dos::kOk : dos::kDiskWrite;
  }

  FileStatus TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    const std::string native = NativePath(path);
    int fd = -1;
    if (FileStatus err = OpenLockFile(native, &fd); !err.ok()) return err;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      CloseFd(&fd).Ignore("the lock's failure is the one to report");
      return err == EWOULDBLOCK ? dos::kLockViolation : DosErrorFromErrno(err, native);
    }
    *lock = std::make_unique<PosixFileLock>(fd);
    return dos::kOk;
  }

 private:
  static FileStatus RefuseDirectory(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      int copy = fd;
      CloseFd(&copy).Ignore("the directory is the failure to report");
      return dos::kAccessDenied;
    }
    return dos::kOk;
  }
};

}  // namespace

std::string NativePath(std::string_view dos_path) { return WithSlashes(dos_path); }

std::unique_ptr<FileSystem> NewPosixFileSystem() { return std::make_unique<PosixFileSystem>(); }

}  // namespace orvanta
