#ifndef ORVANTA_PLATFORM_FILES_H_
#define ORVANTA_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace orvanta {

// Every call returns a FileStatus: success, or the DOS failure number
// (platform/dos_error.h) with the system's own code for it. Paths are given as the configuration writes them: on POSIX a
// backslash is a directory separator, as on DOS, and each folder of a path
// is found as DOS finds it, ignoring case where the exact name is missing.

/// Why an open file let go without Close drops the close's status: its
/// owner has given it up, after a failure of its own or of the run, and
/// nobody is left to hear of the close.
inline constexpr const char* kDroppedUnclosed = "given up without Close";

/// A file that can also be read at any place, by several threads at once:
/// the same bytes as reading it in order gives, for parts of it read side
/// by side.
class RangedFile {
 public:
  virtual ~RangedFile() = default;
  /// The file's size now; it may still grow.
  virtual FileStatus Size(std::int64_t* bytes) = 0;
  /// Reads up to `n` bytes at `offset`; `*got` is 0 only at the end of the
  /// file. Safe from any thread, beside any other ReadAt.
  virtual FileStatus ReadAt(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) = 0;
};

/// A file read from its start to its end.
class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  /// Reads up to `n` bytes; `*got` is 0 only at the end of the file.
  virtual FileStatus Read(char* buffer, std::size_t n, std::size_t* got) = 0;
  virtual FileStatus Close() = 0;
  /// The same file read by place, valid until Close; nullptr for one that
  /// can only be read in order (a pipe, a terminal). Once it has been used,
  /// Read may no longer be: on Windows a read by place moves the place
  /// that Read goes on from.
  virtual RangedFile* Ranged() { return nullptr; }
};

/// A file of fixed-size records, read at any place.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  virtual FileStatus Size(std::int64_t* bytes) = 0;
  /// Reads up to `n` bytes at `offset`, fewer only at the end of the file,
  /// and points `*bytes` at them where the file keeps them, without a copy:
  /// they stay as they are until the next read or Close.
  virtual FileStatus ReadInPlace(std::int64_t offset, std::size_t n, std::string_view* bytes) = 0;
  virtual FileStatus Close() = 0;
  /// The file as found on disk, as its failures name it: for a failure of
  /// the file's contents, which the file layer does not see. Empty where
  /// the file has no name.
  virtual std::string_view Name() const { return {}; }
};

/// A file being written from its start.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  /// Every byte or a failure: a write taken only in part is dos::kDiskWrite.
  virtual FileStatus Append(std::string_view data) = 0;
  /// Forces what was written to the disk; any failure is dos::kDiskWrite.
  virtual FileStatus Sync() = 0;
  virtual FileStatus Close() = 0;
  /// Gives the file, made 0600 on POSIX, its final permissions: those of
  /// the regular file `model` that it is to replace, a name in the folder
  /// it was made in (its mode without set-id or sticky bits, and its owner
  /// and group where the account may set them; where the group cannot be
  /// set, no group bit beyond what the umask gives). Where `model` is no
  /// regular file (none yet, a link, a pipe, a folder), what the account's
  /// umask gives a new file. Nothing where the system keeps permissions
  /// elsewhere (Windows: a new file takes its folder's, as the file it
  /// replaces did), nor where the system refuses: the file is written all
  /// the same.
  virtual void TakePermissionsOf([[maybe_unused]] const std::string& model) {}
};

/// How the last component of a path is matched to the names on the disk.
enum class NameMatch {
  kExact,
  /// The exact name first, else the first name in byte order that equals
  /// it ignoring case (for the BBS's fixed file names).
  kFoldCase,
};

/// An exclusive hold on a lock file, released when the object goes (and by
/// the system should the process die holding it).
class FileLock {
 public:
  virtual ~FileLock() = default;
};

/// A folder found once, for the calls that a run makes in it: each names a
/// file by its last name alone and finds it in this folder, whatever
/// changes in the folder's parents meanwhile (on POSIX a descriptor of the
/// folder; elsewhere the folder's path as found). Only a regular file is
/// read, kept or replaced through it: a link is never followed and no open
/// waits for a pipe or a device.
class Folder {
 public:
  virtual ~Folder() = default;
  /// Opens the regular file `name` to read. A link, a pipe, a device or a
  /// folder in its place is not read: dos::kAccessDenied, as a refused open.
  virtual FileStatus OpenSequential(const std::string& name, std::unique_ptr<SequentialFile>* file) = 0;
  /// As FileSystem::Create, in this folder.
  virtual FileStatus Create(const std::string& name, std::unique_ptr<WritableFile>* file) = 0;
  /// As FileSystem::Remove, in this folder.
  virtual FileStatus Remove(const std::string& name) = 0;
  /// As FileSystem::Rename, in this folder.
  virtual FileStatus Rename(const std::string& from, const std::string& to) = 0;
  /// As FileSystem::Link, in this folder: a link at `from` is given the
  /// second name itself, never the file it names.
  virtual FileStatus Link(const std::string& from, const std::string& to) = 0;
  /// As FileSystem::CheckReplaceable, in this folder.
  virtual FileStatus CheckReplaceable(const std::string& name) = 0;
  /// Whether `name` is a regular file, looked at without opening it: false
  /// for nothing, a link, a pipe, a device or a folder.
  virtual bool IsRegularFile(const std::string& name) = 0;
  /// Forces the folder's names to the disk, as FileSystem::SyncFolderOf.
  /// Where the folder itself cannot be synced (on POSIX one that may be
  /// written but not read, or a file system that syncs no folder), the
  /// whole file system is, through the file `through` in it; a failure of
  /// both is dos::kDiskWrite.
  virtual FileStatus Sync(const std::string& through) = 0;
  /// As FileSystem::TryLock, in this folder.
  virtual FileStatus TryLock(const std::string& name, std::unique_ptr<FileLock>* lock) = 0;
  /// As FileSystem::FoundName, for a name in this folder.
  virtual std::string FoundName(const std::string& name) = 0;
};

/// The file system, behind one seam so that tests can inject faults.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual FileStatus OpenSequential(const std::string& path, NameMatch match,
                                    std::unique_ptr<SequentialFile>* file) = 0;
  /// Opens for reading only, as nothing is ever written: a file that the
  /// run's account may only read opens, and the board's nodes may hold it
  /// open to read and write it meanwhile.
  virtual FileStatus OpenRecords(const std::string& path, NameMatch match,
                                 std::unique_ptr<RecordFile>* file) = 0;
  /// Creates the file new and empty, for the account alone (0600 on POSIX)
  /// until TakePermissionsOf. Whatever has the name already (a file
  /// left by a run that died, or a link or a pipe that another account of
  /// the folder put there) is removed first, and the file is then made
  /// exclusively, so that nothing is ever written through a link.
  virtual FileStatus Create(const std::string& path, std::unique_ptr<WritableFile>* file) = 0;
  /// A file that does not exist is dos::kFileNotFound (or kPathNotFound).
  virtual FileStatus Remove(const std::string& path) = 0;
  /// Puts `from` in the place of `to`, replacing it in one step: a reader
  /// of `to` finds the old file or the new one, never neither.
  virtual FileStatus Rename(const std::string& from, const std::string& to) = 0;
  /// Gives the file `from` the second name `to`, which must not exist (a
  /// hard link). A file system without links refuses with a failure; the
  /// caller copies instead.
  virtual FileStatus Link(const std::string& from, const std::string& to) = 0;
  /// Whether a file renamed onto `path` can take its place: kOk when
  /// nothing is there or a file is, else the failure the rename would give
  /// (a directory: dos::kAccessDenied). Nothing is changed.
  virtual FileStatus CheckReplaceable(const std::string& path) = 0;
  /// Forces the names in the folder of the file `path` to the disk, so
  /// that what was created, renamed or removed there stays after a power
  /// cut; a failure is dos::kDiskWrite. Where the folder itself cannot be
  /// synced, its whole file system is, through the file `path` (POSIX);
  /// where the system gives no way at all, kOk with nothing done (see each
  /// file system).
  virtual FileStatus SyncFolderOf(const std::string& path) = 0;
  /// Takes the exclusive advisory lock on `path` without waiting, creating
  /// the lock file empty if there is none (it is never removed, as another
  /// run may be waiting on it), for the owner and the folder's group alone
  /// (POSIX: 0600, or 0660 where the folder's group is not the account's
  /// own); a link, a pipe or a folder in its place is refused, never
  /// followed nor waited for. kOk
  /// with `*lock` set; dos::kLockViolation while another holder has it;
  /// dos::kInvalidFunction where the file system has no locks at all; any
  /// other failure when the lock file cannot be opened or created.
  virtual FileStatus TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) = 0;
  /// The path of the file that DOS finds under `path`, for a file that is
  /// to take its place: where no name in its folder is the last name of
  /// `path` exactly but one differs from it only in case (the first such in
  /// byte order), `path` with that name; else `path` as it is. The folders
  /// stay as given, since every call finds them as DOS does.
  virtual std::string FoundName(const std::string& path) = 0;
  /// Whether `path` is a regular file, as Folder::IsRegularFile.
  virtual bool IsRegularFile(const std::string& path) = 0;
  /// Finds the folder of the file `path` once, as every call finds it, for
  /// the calls that follow to work in it (the run's display folder). A
  /// folder that is not there is dos::kPathNotFound. By default, a folder
  /// whose calls are this file system's own on the path found.
  virtual FileStatus OpenFolderOf(const std::string& path, std::unique_ptr<Folder>* folder);
};

/// A folder whose calls are `fs`'s own, on `prefix` (the folder's path up
/// to and with its last separator) followed by the name: for a file system
/// whose calls find the folder the same way each time.
std::unique_ptr<Folder> NewPathFolder(FileSystem& fs, std::string prefix);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_FILES_H_
