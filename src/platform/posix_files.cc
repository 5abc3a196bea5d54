#include "platform/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/posix_dos_error.h"
#include "platform/posix_signals.h"
#include "platform/path.h"
#include "platform/read_ahead.h"

namespace orvanta {

// An open that a signal breaks off is tried again, unless the signal asks
// the run to stop: a pipe in a file's place would hold it there for ever.
int PosixFileCalls::OpenAt(int dir, const char* name, int flags, mode_t mode, int* fd) {
  do {
    *fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
  } while (*fd < 0 && errno == EINTR && !SignalPending());
  return *fd >= 0 ? 0 : errno;
}

int PosixFileCalls::StatAt(int dir, const char* name, int flags, struct stat* st) {
  return ::fstatat(dir, name, st, flags) == 0 ? 0 : errno;
}

int PosixFileCalls::UnlinkAt(int dir, const char* name) { return ::unlinkat(dir, name, 0) == 0 ? 0 : errno; }

int PosixFileCalls::RenameAt(int from_dir, const char* from, int to_dir, const char* to) {
  return ::renameat(from_dir, from, to_dir, to) == 0 ? 0 : errno;
}

int PosixFileCalls::LinkAt(int from_dir, const char* from, int to_dir, const char* to) {
  return ::linkat(from_dir, from, to_dir, to, 0) == 0 ? 0 : errno;
}

int PosixFileCalls::Lock(int fd, int operation) { return ::flock(fd, operation) == 0 ? 0 : errno; }

int PosixFileCalls::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int PosixFileCalls::SyncFileSystem(int fd) {
#ifdef __linux__
  return ::syncfs(fd) == 0 ? 0 : errno;
#else
  (void)fd;
  ::sync();
  return 0;
#endif
}

int PosixFileCalls::ChangeOwner(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group) == 0 ? 0 : errno;
}

int PosixFileCalls::ChangeMode(int fd, mode_t mode) { return ::fchmod(fd, mode) == 0 ? 0 : errno; }

namespace {

// What a call that gives a count of bytes, or -1, gives as an errno.
int CountOf(ssize_t rc, std::size_t* count) {
  *count = rc > 0 ? static_cast<std::size_t>(rc) : 0;
  return rc >= 0 ? 0 : errno;
}

}  // namespace

int PosixFileCalls::Read(int fd, void* buffer, std::size_t n, std::size_t* got) {
  return CountOf(::read(fd, buffer, n), got);
}

int PosixFileCalls::ReadAt(int fd, void* buffer, std::size_t n, off_t offset, std::size_t* got) {
  return CountOf(::pread(fd, buffer, n, offset), got);
}

int PosixFileCalls::Write(int fd, const void* data, std::size_t n, std::size_t* written) {
  return CountOf(::write(fd, data, n), written);
}

// Linux closes the descriptor even when close is broken off, so it is
// never tried again.
int PosixFileCalls::Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

namespace {

// A folder that may be written but not read still opens, to work in but
// not to list or sync.
#ifdef O_PATH
constexpr int kSearchOnly = O_PATH;
#else
constexpr int kSearchOnly = O_RDONLY;
#endif

// Opened in the display folder: never through a link, never waiting for
// the other end of a pipe.
constexpr int kNoLinkNoWait = O_NOFOLLOW | O_NONBLOCK;

// A folder that holds more than one name that differs from another only
// in case holds one file or folder to DOS, and a DOS program may open any
// of them (DOSBox the first in the folder's own order): the sysop is told
// once a run which one the run took and which it left, to keep one.
class CaseNotices {
 public:
  explicit CaseNotices(FileSystemNotice notice) : notice_(std::move(notice)) {}

  /// Of `left`, the names beside `taken` in `folder` that differ from it
  /// only in case.
  void Tell(const std::string& folder, const std::string& taken, const std::vector<std::string>& left) {
    if (!notice_ || left.empty()) return;
    std::string line = "orvanta: in " + (folder.empty() ? std::string("./") : folder) + ", took " + taken + " and left";
    for (std::size_t i = 0; i < left.size(); ++i) line += (i == 0 ? " " : ", ") + left[i];
    line += ": names that differ only in case, which DOS takes for one\n";
    for (char& c : line) {
      if (static_cast<unsigned char>(c) < 0x20 && c != '\n') c = '?';
    }
    const std::lock_guard<std::mutex> hold(mutex_);
    if (told_.insert(line).second) notice_(line);
  }

 private:
  FileSystemNotice notice_;
  std::mutex mutex_;  // a run's lock wait may look on another thread
  std::set<std::string> told_;
};

// Of the names of the open folder `d` (closed here), the one DOS takes for
// `name` (the exact one where there is one, else the first in byte order
// that differs from it only in the case of ASCII letters; `name` itself
// when none does, for the call to fail on) and the others so near it,
// told to `notices` as `folder`'s.
std::string ChooseName(DIR* d, std::string_view name, const std::string& folder, CaseNotices& notices) {
  std::vector<std::string> near;
  while (const dirent* entry = ::readdir(d)) {
    if (EqualFoldingCase(entry->d_name, name)) near.emplace_back(entry->d_name);
  }
  ::closedir(d);
  std::sort(near.begin(), near.end());
  if (near.empty()) return std::string(name);
  const auto exact = std::find(near.begin(), near.end(), name);
  const std::string taken = exact != near.end() ? *exact : near.front();
  near.erase(std::find(near.begin(), near.end(), taken));
  notices.Tell(folder, taken, near);
  return taken;
}

// `name` in `folder` (a native folder with its last slash, empty for the
// current one) as DOS finds it (ChooseName); as it is where the folder
// cannot be listed, or the name cannot be looked at.
std::string FindName(const std::string& folder, std::string_view name, CaseNotices& notices) {
  const std::string exact = folder + std::string(name);
  struct stat st {};
  if (name.empty() || (::lstat(exact.c_str(), &st) != 0 && errno != ENOENT)) return std::string(name);
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (d == nullptr) return std::string(name);
  return ChooseName(d, name, folder, notices);
}

// A native path with each of its folders found as DOS finds it, and its
// last name too when `match` asks for that: a board copied from DOS keeps
// its folders in whatever case the copy gave them, and DOS ignores case in
// every part of a path. A drive ("C:") is a folder like any other, here a
// folder or a link in the current one.
std::string FindPath(std::string_view path, NameMatch match, CaseNotices& notices) {
  const std::string_view folder = FolderPart(path);
  // The folder is found the same way, up to the root or the current one.
  const std::string found = folder.size() > 1
                                ? FindPath(folder.substr(0, folder.size() - 1), NameMatch::kFoldCase, notices) + '/'
                                : std::string(folder);
  const std::string_view name = NamePart(path);
  return found + (match == NameMatch::kFoldCase ? FindName(found, name, notices) : std::string(name));
}

// A configuration path as this machine finds it: slashes for backslashes,
// each folder found as DOS finds it, and the last name as `match` says.
std::string OnDisk(const std::string& dos_path, CaseNotices& notices, NameMatch match = NameMatch::kExact) {
  return FindPath(NativePath(dos_path), match, notices);
}

// An open descriptor of the file `path` names on disk, whose calls go
// through `calls`, closed once: by Close, or when it goes.
class Descriptor {
 public:
  Descriptor(PosixFileCalls& calls, int fd, std::string path = {}) : calls_(calls), fd_(fd), path_(std::move(path)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Close().Ignore(kDroppedUnclosed); }

  int get() const { return fd_; }
  const std::string& path() const { return path_; }
  PosixFileCalls& calls() const { return calls_; }
  FileStatus Close() {
    if (fd_ < 0) return dos::kOk;
    const int err = calls_.Close(std::exchange(fd_, -1));
    return err == 0 ? dos::kOk : StatusFromErrno(err, path_);
  }

 private:
  PosixFileCalls& calls_;
  int fd_;
  std::string path_;
};

// A write that fails is 101 whatever the cause (see dos_error.h); the
// cause stays beside it. A write that took nothing without a cause has
// DOS's words.
FileStatus WriteFailure(int err, const std::string& path) {
  return FileStatus(dos::kDiskWrite, err, path, err != 0 ? ErrnoMessage(err) : std::string_view());
}

// `number` for the file `path` with errno `err` as its cause, in the
// system's words.
FileStatus Refused(int number, int err, const std::string& path) {
  return FileStatus(number, err, path, ErrnoMessage(err), DriveHint(err, path));
}

// The mask of the account's umask, which a file made for the account alone
// takes when it has no file to follow. Read by setting it back at once:
// no other thread of the run makes files.
mode_t AccountUmask() {
  const mode_t mask = ::umask(077);
  ::umask(mask);
  return mask;
}

FileStatus SizeOf(const Descriptor& fd, std::int64_t* bytes) {
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return StatusFromErrno(errno, fd.path());
  *bytes = st.st_size;
  return dos::kOk;
}

// Up to `n` bytes at `offset`, which pread takes from any thread without
// moving the place that read goes on from.
FileStatus ReadAtOffset(const Descriptor& fd, std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) {
  for (;;) {
    const int err = fd.calls().ReadAt(fd.get(), buffer, n, static_cast<off_t>(offset), got);
    if (err == 0) return dos::kOk;
    if (err != EINTR || SignalPending()) return StatusFromErrno(err, fd.path());
  }
}

class PosixSequentialFile final : public SequentialFile, public RangedFile {
 public:
  PosixSequentialFile(PosixFileCalls& calls, int fd, std::string path) : fd_(calls, fd, std::move(path)) {}
  FileStatus Read(char* buffer, std::size_t n, std::size_t* got) override {
    for (;;) {
      const int err = fd_.calls().Read(fd_.get(), buffer, n, got);
      if (err == 0) return dos::kOk;
      if (err != EINTR || SignalPending()) return StatusFromErrno(err, fd_.path());
    }
  }
  FileStatus Close() override { return fd_.Close(); }

  // Only a regular file has places: a FIFO or a device reads in order.
  RangedFile* Ranged() override {
    struct stat st {};
    return ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) ? this : nullptr;
  }
  FileStatus Size(std::int64_t* bytes) override { return SizeOf(fd_, bytes); }
  FileStatus ReadAt(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    return ReadAtOffset(fd_, offset, buffer, n, got);
  }

 private:
  Descriptor fd_;
};

class PosixRecordFile final : public ReadAheadRecordFile {
 public:
  PosixRecordFile(PosixFileCalls& calls, int fd, std::string path) : fd_(calls, fd, std::move(path)) {}

  FileStatus Size(std::int64_t* bytes) override { return SizeOf(fd_, bytes); }

  FileStatus Close() override { return fd_.Close(); }
  std::string_view Name() const override { return fd_.path(); }

 private:
  FileStatus ReadBlock(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    return ReadAtOffset(fd_, offset, buffer, n, got);
  }

  Descriptor fd_;
};

// The descriptor of a folder found once, shared by the folder and the
// files made in it, which look up the file they replace there.
struct FolderDescriptor {
  FolderDescriptor(PosixFileCalls& calls, int fd, bool readable, std::string native)
      : fd(calls, fd), readable(readable), native(std::move(native)) {}
  Descriptor fd;
  bool readable;       // opened to read: it can be listed and synced
  std::string native;  // the folder's path as found, with its last slash
};

class PosixWritableFile final : public WritableFile {
 public:
  PosixWritableFile(PosixFileCalls& calls, int fd, std::string path, std::shared_ptr<FolderDescriptor> folder)
      : calls_(calls), fd_(calls, fd, std::move(path)), folder_(std::move(folder)) {}

  FileStatus Append(std::string_view data) override {
    while (!data.empty()) {
      std::size_t written = 0;
      const int err = calls_.Write(fd_.get(), data.data(), data.size(), &written);
      if (err == EINTR && !SignalPending()) continue;
      if (err != 0 || written == 0) return WriteFailure(err, fd_.path());
      data.remove_prefix(written);
    }
    return dos::kOk;
  }

  FileStatus Sync() override {
    const int err = calls_.Sync(fd_.get());
    return err == 0 ? dos::kOk : WriteFailure(err, fd_.path());
  }

  FileStatus Close() override { return fd_.Close(); }

  // The owner and group first, as a change of owner clears set-id bits and
  // may clear others. Only the permission bits are taken: a set-id or
  // sticky bit is no bulletin's. A refusal of either call leaves the file
  // as the rest made it: a file system without modes (a FAT or SMB mount)
  // keeps its own.
  void TakePermissionsOf(const std::string& model) override {
    struct stat st {};
    const mode_t umask = AccountUmask();
    if (calls_.StatAt(folder_->fd.get(), model.c_str(), AT_SYMLINK_NOFOLLOW, &st) != 0 || !S_ISREG(st.st_mode)) {
      calls_.ChangeMode(fd_.get(), 0666 & ~umask);
      return;
    }
    mode_t mode = st.st_mode & 0777;
    // Root may keep the owner too; the owner, or a member, the group. A
    // group the account cannot give is no group the file had: its bits are
    // only what the umask grants.
    if (!KeepsOwnerAndGroup(st)) mode = (mode & ~mode_t{S_IRWXG}) | (mode & S_IRWXG & ~umask);
    calls_.ChangeMode(fd_.get(), mode);
  }

 private:
  bool KeepsOwnerAndGroup(const struct stat& model) {
    return calls_.ChangeOwner(fd_.get(), model.st_uid, model.st_gid) == 0 ||
           calls_.ChangeOwner(fd_.get(), static_cast<uid_t>(-1), model.st_gid) == 0;
  }

  PosixFileCalls& calls_;
  Descriptor fd_;
  std::shared_ptr<FolderDescriptor> folder_;
};

// flock rather than fcntl: its lock belongs to the open file, so a second
// open in the same process is held off too, and closing another descriptor
// of the file does not drop it. The lock goes with the descriptor.
class PosixFileLock final : public FileLock {
 public:
  PosixFileLock(PosixFileCalls& calls, int fd) : fd_(calls, fd) {}

 private:
  Descriptor fd_;
};

// The answers of flock that mean that the file system has no locks (some
// network and FUSE mounts), rather than that this lock may not be had.
bool HasNoLocks(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS; }

// A folder found once: every call in it names its file relative to the
// folder's descriptor.
class PosixFolder final : public Folder {
 public:
  PosixFolder(PosixFileCalls& calls, std::shared_ptr<FolderDescriptor> folder, CaseNotices& notices)
      : calls_(calls), folder_(std::move(folder)), notices_(notices) {}

  FileStatus OpenSequential(const std::string& name, std::unique_ptr<SequentialFile>* file) override {
    int fd = -1;
    if (FileStatus err = OpenRegular(name, O_RDONLY, &fd); !err.ok()) return err;
    *file = std::make_unique<PosixSequentialFile>(calls_, fd, folder_->native + name);
    return dos::kOk;
  }

  FileStatus Create(const std::string& name, std::unique_ptr<WritableFile>* file) override {
    if (const int err = calls_.UnlinkAt(dir(), name.c_str()); err != 0 && err != ENOENT) return Refusal(err, name);
    // Should a link come back between the two calls, the create fails
    // rather than follow it. For the account alone until its final mode.
    int fd = -1;
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    if (const int err = calls_.OpenAt(dir(), name.c_str(), flags, 0600, &fd); err != 0) return Refusal(err, name);
    *file = std::make_unique<PosixWritableFile>(calls_, fd, folder_->native + name, folder_);
    return dos::kOk;
  }

  FileStatus Remove(const std::string& name) override {
    const int err = calls_.UnlinkAt(dir(), name.c_str());
    return err == 0 ? dos::kOk : Refusal(err, name);
  }

  FileStatus Rename(const std::string& from, const std::string& to) override {
    return RenameFrom(dir(), from, to);
  }

  FileStatus Link(const std::string& from, const std::string& to) override { return LinkFrom(dir(), from, to); }

  FileStatus CheckReplaceable(const std::string& name) override {
    struct stat st {};
    const int err = calls_.StatAt(dir(), name.c_str(), AT_SYMLINK_NOFOLLOW, &st);
    if (err != 0) return err == ENOENT ? dos::kOk : Refusal(err, name);
    return S_ISDIR(st.st_mode) ? Refused(dos::kAccessDenied, EISDIR, folder_->native + name) : dos::kOk;
  }

  bool IsRegularFile(const std::string& name) override {
    struct stat st {};
    return calls_.StatAt(dir(), name.c_str(), AT_SYMLINK_NOFOLLOW, &st) == 0 && S_ISREG(st.st_mode);
  }

  // A rename is in the folder's entries, which reach the disk only when
  // the folder itself is synced; a folder that cannot be (one that may not
  // be read, or a file system that syncs no folder: EINVAL) goes to the
  // disk with the rest of its file system.
  FileStatus Sync(const std::string& through) override {
    if (folder_->readable) {
      const int err = calls_.Sync(dir());
      if (err == 0) return dos::kOk;
      if (err != EINVAL) return WriteFailure(err, folder_->native.empty() ? "." : folder_->native);
    }
    int fd = -1;
    if (const int err = calls_.OpenAt(dir(), through.c_str(), O_RDONLY | kNoLinkNoWait, 0, &fd); err != 0) {
      return WriteFailure(err, folder_->native + through);
    }
    const Descriptor file(calls_, fd);  // closed as it goes: only the sync tells
    const int err = calls_.SyncFileSystem(fd);
    return err == 0 ? dos::kOk : WriteFailure(err, folder_->native + through);
  }

  FileStatus TryLock(const std::string& name, std::unique_ptr<FileLock>* lock) override {
    int fd = -1;
    if (FileStatus err = OpenLockFile(name, &fd); !err.ok()) return err;
    auto held = std::make_unique<PosixFileLock>(calls_, fd);
    for (;;) {
      const int err = calls_.Lock(fd, LOCK_EX | LOCK_NB);
      if (err == 0) break;
      if (err == EINTR && !SignalPending()) continue;
      if (err == EWOULDBLOCK) return Refused(dos::kLockViolation, err, folder_->native + name);
      if (HasNoLocks(err)) return Refused(dos::kInvalidFunction, err, folder_->native + name);
      return Refusal(err, name);
    }
    *lock = std::move(held);
    return dos::kOk;
  }

  // A folder that may not be read cannot be listed: its names are taken
  // as they are.
  std::string FoundName(const std::string& name) override {
    struct stat st {};
    if (name.empty()) return name;
    if (const int err = calls_.StatAt(dir(), name.c_str(), AT_SYMLINK_NOFOLLOW, &st); err != 0 && err != ENOENT) {
      return name;
    }
    int fd = -1;
    if (!folder_->readable || calls_.OpenAt(dir(), ".", O_RDONLY | O_DIRECTORY, 0, &fd) != 0) return name;
    DIR* d = ::fdopendir(fd);
    if (d == nullptr) {
      calls_.Close(fd);
      return name;
    }
    return ChooseName(d, name, folder_->native, notices_);
  }

  /// Renames `from`, relative to `from_dir`, to `to` in this folder.
  FileStatus RenameFrom(int from_dir, const std::string& from, const std::string& to) {
    const int err = calls_.RenameAt(from_dir, from.c_str(), dir(), to.c_str());
    return err == 0 ? dos::kOk : Refusal(err, to);
  }

  /// Gives `from`, relative to `from_dir`, the second name `to` here.
  FileStatus LinkFrom(int from_dir, const std::string& from, const std::string& to) {
    const int err = calls_.LinkAt(from_dir, from.c_str(), dir(), to.c_str());
    return err == 0 ? dos::kOk : Refusal(err, to);
  }

 private:
  int dir() const { return folder_->fd.get(); }

  // A refusal of a call on `name` here. The folder is there, so a name
  // that is not is a file not found.
  FileStatus Refusal(int err, const std::string& name) const {
    const std::string path = folder_->native + name;
    return err == ENOENT ? Refused(dos::kFileNotFound, err, path) : StatusFromErrno(err, path);
  }

  // Opens `name` only if it is a regular file: a link is refused, and a
  // pipe or a device opens without waiting to be found so and closed.
  FileStatus OpenRegular(const std::string& name, int flags, int* fd) {
    if (const int err = calls_.OpenAt(dir(), name.c_str(), flags | kNoLinkNoWait, 0, fd); err != 0) {
      return Refusal(err, name);
    }
    return RefuseAllButRegular(name, fd);
  }

  // A folder is named as the system names it; a pipe or a device, for
  // which it has no words, as what it is not.
  FileStatus RefuseAllButRegular(const std::string& name, int* fd) {
    struct stat st {};
    const int err = calls_.StatAt(*fd, "", AT_EMPTY_PATH, &st);
    if (err == 0 && S_ISREG(st.st_mode)) return dos::kOk;
    Descriptor(calls_, *fd).Close().Ignore("the kind of file is the failure to report");
    *fd = -1;
    const std::string path = folder_->native + name;
    if (err != 0) return StatusFromErrno(err, path);
    if (S_ISDIR(st.st_mode)) return Refused(dos::kAccessDenied, EISDIR, path);
    return FileStatus(dos::kAccessDenied, EINVAL, path, "not a regular file");
  }

  // Opens the lock file for writing, making it if there is none; one left
  // read-only by another account still locks when opened for reading. A
  // lock file that this account owns is given its mode whatever made it.
  FileStatus OpenLockFile(const std::string& name, int* fd) {
    const int flags = O_RDWR | O_CREAT | O_EXCL | kNoLinkNoWait;
    int err = calls_.OpenAt(dir(), name.c_str(), flags, 0600, fd);
    if (err == EEXIST) err = calls_.OpenAt(dir(), name.c_str(), O_RDWR | kNoLinkNoWait, 0, fd);
    // In a folder that may not be written, the one to make it in, the
    // first refusal is the one to report.
    if (err == EACCES && calls_.OpenAt(dir(), name.c_str(), O_RDONLY | kNoLinkNoWait, 0, fd) == 0) err = 0;
    if (err != 0) return Refusal(err, name);
    if (FileStatus refused = RefuseAllButRegular(name, fd); !refused.ok()) return refused;
    GiveLockFileItsMode(*fd);
    return dos::kOk;
  }

  // The owner and the folder's group take turns at the bulletin, and only
  // they may open the lock, whatever the umask: the folder's group where
  // the account may give it, else the owner alone. Root gives it the
  // folder's owner as well, as it keeps the pair's: the board's account
  // opens it on later nights even where it is not in the folder's group.
  void GiveLockFileItsMode(int fd) {
    struct stat file {}, folder {};
    if (calls_.StatAt(fd, "", AT_EMPTY_PATH, &file) != 0 || file.st_uid != ::geteuid()) return;
    if (calls_.StatAt(dir(), "", AT_EMPTY_PATH, &folder) != 0) return;
    const bool shared = (file.st_uid == 0 && calls_.ChangeOwner(fd, folder.st_uid, folder.st_gid) == 0) ||
                        file.st_gid == folder.st_gid ||
                        calls_.ChangeOwner(fd, static_cast<uid_t>(-1), folder.st_gid) == 0;
    calls_.ChangeMode(fd, shared ? 0660 : 0600);
  }

  PosixFileCalls& calls_;
  std::shared_ptr<FolderDescriptor> folder_;
  CaseNotices& notices_;
};

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem(PosixFileCalls* calls, FileSystemNotice notice) : calls_(*calls), notices_(std::move(notice)) {}

  FileStatus OpenSequential(const std::string& path, NameMatch match,
                            std::unique_ptr<SequentialFile>* file) override {
    int fd = -1;
    std::string found;
    if (FileStatus err = OpenNative(path, match, &fd, &found); !err.ok()) return err;
    *file = std::make_unique<PosixSequentialFile>(calls_, fd, std::move(found));
    return dos::kOk;
  }

  FileStatus OpenRecords(const std::string& path, NameMatch match, std::unique_ptr<RecordFile>* file) override {
    int fd = -1;
    std::string found;
    if (FileStatus err = OpenNative(path, match, &fd, &found); !err.ok()) return err;
    *file = std::make_unique<PosixRecordFile>(calls_, fd, std::move(found));
    return dos::kOk;
  }

  // Each call on a path finds its folder once, as the display folder is.
  FileStatus Create(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    return InFolderOf(path, [&](PosixFolder& folder, const std::string& name) { return folder.Create(name, file); });
  }

  FileStatus Remove(const std::string& path) override {
    return InFolderOf(path, [&](PosixFolder& folder, const std::string& name) { return folder.Remove(name); });
  }

  FileStatus Rename(const std::string& from, const std::string& to) override {
    return InFolderOf(to, [&](PosixFolder& folder, const std::string& name) {
      return folder.RenameFrom(AT_FDCWD, OnDisk(from, notices_), name);
    });
  }

  FileStatus Link(const std::string& from, const std::string& to) override {
    return InFolderOf(to, [&](PosixFolder& folder, const std::string& name) {
      return folder.LinkFrom(AT_FDCWD, OnDisk(from, notices_), name);
    });
  }

  FileStatus CheckReplaceable(const std::string& path) override {
    return InFolderOf(path, [&](PosixFolder& folder, const std::string& name) {
      return folder.CheckReplaceable(name);
    });
  }

  bool IsRegularFile(const std::string& path) override {
    return InFolderOf(path, [&](PosixFolder& folder, const std::string& name) {
             return folder.IsRegularFile(name) ? dos::kOk : dos::kAccessDenied;
           }).ok();
  }

  // A folder that is not there has no names to sync.
  FileStatus SyncFolderOf(const std::string& path) override {
    const FileStatus err = InFolderOf(path, [&](PosixFolder& folder, const std::string& name) {
      return folder.Sync(name);
    });
    return err.ok() || err == dos::kDiskWrite ? err
                                              : FileStatus(dos::kDiskWrite, err.system_code(), err.path(), err.reason());
  }

  FileStatus TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    return InFolderOf(path, [&](PosixFolder& folder, const std::string& name) { return folder.TryLock(name, lock); });
  }

  // The folders as given: every call finds them.
  std::string FoundName(const std::string& path) override {
    const std::string native = OnDisk(path, notices_);
    const std::string_view folder = FolderPart(native);
    return path.substr(0, FolderPart(NativePath(path)).size()) +
           FindName(std::string(folder), NamePart(native), notices_);
  }

  FileStatus OpenFolderOf(const std::string& path, std::unique_ptr<Folder>* folder) override {
    std::unique_ptr<PosixFolder> found;
    if (FileStatus err = FindFolder(path, &found); !err.ok()) return err;
    *folder = std::move(found);
    return dos::kOk;
  }

 private:
  // The folder of `path`, found as DOS finds it and opened once: to read
  // where it may be read, else only to work in.
  FileStatus FindFolder(const std::string& path, std::unique_ptr<PosixFolder>* folder) {
    const std::string found = OnDisk(path, notices_);  // the file, for a failure's detail
    const std::string native(FolderPart(found));
    const char* at = native.empty() ? "." : native.c_str();
    int fd = -1;
    int err = calls_.OpenAt(AT_FDCWD, at, O_RDONLY | O_DIRECTORY, 0, &fd);
    const bool readable = err == 0;
    if (err == EACCES) err = calls_.OpenAt(AT_FDCWD, at, kSearchOnly | O_DIRECTORY, 0, &fd);
    if (err == ENOENT || err == ENOTDIR) return Refused(dos::kPathNotFound, err, found);
    if (err != 0) return StatusFromErrno(err, found);
    *folder = std::make_unique<PosixFolder>(calls_, std::make_shared<FolderDescriptor>(calls_, fd, readable, native),
                                            notices_);
    return dos::kOk;
  }

  template <typename Call>
  FileStatus InFolderOf(const std::string& path, Call call) {
    std::unique_ptr<PosixFolder> folder;
    if (FileStatus err = FindFolder(path, &folder); !err.ok()) return err;
    return call(*folder, std::string(NamePart(NativePath(path))));
  }

  // `*path` is the path as found on disk, for the open file's failures.
  FileStatus OpenNative(const std::string& dos_path, NameMatch match, int* fd, std::string* path) {
    *path = OnDisk(dos_path, notices_, match);
    if (const int err = calls_.OpenAt(AT_FDCWD, path->c_str(), O_RDONLY, 0, fd); err != 0) {
      return StatusFromErrno(err, *path);
    }
    return RefuseDirectory(*path, fd);
  }

  // A directory opens for reading on POSIX but never on DOS.
  FileStatus RefuseDirectory(const std::string& path, int* fd) {
    struct stat st {};
    if (::fstat(*fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      Descriptor(calls_, *fd).Close().Ignore("the directory is the failure to report");
      *fd = -1;
      return Refused(dos::kAccessDenied, EISDIR, path);
    }
    return dos::kOk;
  }

  PosixFileCalls& calls_;
  CaseNotices notices_;
};

}  // namespace

std::string NativePath(std::string_view dos_path) { return WithSlashes(dos_path); }

std::unique_ptr<FileSystem> NewPosixFileSystem(FileSystemNotice notice) {
  static PosixFileCalls system_calls;
  return NewPosixFileSystem(&system_calls, std::move(notice));
}

std::unique_ptr<FileSystem> NewPosixFileSystem(PosixFileCalls* calls, FileSystemNotice notice) {
  return std::make_unique<PosixFileSystem>(calls, std::move(notice));
}

}  // namespace orvanta
