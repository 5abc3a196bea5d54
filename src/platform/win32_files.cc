#include "platform/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/win32_dos_error.h"
#include "platform/read_ahead.h"

namespace orvanta {
namespace {

// Readers and writers of the BBS may hold the same files open, as DOS with
// SHARE allowed; a file may also be renamed or removed while it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileStatus LastError(std::string_view path) { return StatusFromWin32(::GetLastError(), path); }

// An open handle of the file `path` names, whose calls go through
// `calls`, closed once: by Close, or when it goes.
class Handle {
 public:
  Handle(Win32FileCalls& calls, HANDLE handle, std::string path = {})
      : calls_(calls), handle_(handle), path_(std::move(path)) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { Close().Ignore(kDroppedUnclosed); }

  HANDLE get() const { return handle_; }
  const std::string& path() const { return path_; }
  Win32FileCalls& calls() const { return calls_; }
  /// Gives the handle up to the caller, who closes it.
  HANDLE Release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
  FileStatus Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return dos::kOk;
    const DWORD err = calls_.Close(std::exchange(handle_, INVALID_HANDLE_VALUE));
    return err == ERROR_SUCCESS ? dos::kOk : StatusFromWin32(err, path_);
  }

 private:
  Win32FileCalls& calls_;
  HANDLE handle_;
  std::string path_;
};

// A write that fails is 101 whatever the cause (see dos_error.h); the
// cause stays beside it. A write that took nothing without a cause has
// DOS's words.
FileStatus WriteFailure(DWORD err, std::string_view path) {
  const FileStatus cause = StatusFromWin32(err, path);
  return FileStatus(dos::kDiskWrite, static_cast<int>(err), cause.path(),
                    err != ERROR_SUCCESS ? cause.reason() : std::string_view());
}

// Reads up to `n` bytes at `offset`, or from where the file stands when
// `offset` is negative; the end of the file is a read of 0 bytes.
FileStatus ReadHandle(const Handle& file, std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  OVERLAPPED at{};
  if (offset >= 0) {
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  }
  DWORD read = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (const DWORD err = file.calls().Read(file.get(), buffer, want, &read, offset >= 0 ? &at : nullptr);
      err != ERROR_SUCCESS) {
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return dos::kOk;
    return StatusFromWin32(err, file.path());
  }
  *got = read;
  return dos::kOk;
}

FileStatus SizeOf(const Handle& file, std::int64_t* bytes) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.get(), &size)) return LastError(file.path());
  *bytes = size.QuadPart;
  return dos::kOk;
}

// A read with an OVERLAPPED place on a handle opened for synchronous use
// waits for its bytes like any other, and the system takes such reads of
// one handle one at a time, each at its own place.
class Win32SequentialFile final : public SequentialFile, public RangedFile {
 public:
  Win32SequentialFile(Win32FileCalls& calls, HANDLE handle, std::string path)
      : handle_(calls, handle, std::move(path)) {}
  FileStatus Read(char* buffer, std::size_t n, std::size_t* got) override {
    return ReadHandle(handle_, -1, buffer, n, got);
  }
  FileStatus Close() override { return handle_.Close(); }

  // Only a file on a disk has places: a pipe or a console reads in order.
  RangedFile* Ranged() override { return ::GetFileType(handle_.get()) == FILE_TYPE_DISK ? this : nullptr; }
  FileStatus Size(std::int64_t* bytes) override { return SizeOf(handle_, bytes); }
  FileStatus ReadAt(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    return ReadHandle(handle_, offset, buffer, n, got);
  }

 private:
  Handle handle_;
};

class Win32RecordFile final : public ReadAheadRecordFile {
 public:
  Win32RecordFile(Win32FileCalls& calls, HANDLE handle, std::string path)
      : name_(Cp437ToUtf8(path)), handle_(calls, handle, std::move(path)) {}

  FileStatus Size(std::int64_t* bytes) override { return SizeOf(handle_, bytes); }

  FileStatus Close() override { return handle_.Close(); }
  std::string_view Name() const override { return name_; }  // as StatusFromWin32 names it

 private:
  FileStatus ReadBlock(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    return ReadHandle(handle_, offset, buffer, n, got);
  }

  std::string name_;
  Handle handle_;
};

class Win32WritableFile final : public WritableFile {
 public:
  Win32WritableFile(Win32FileCalls& calls, HANDLE handle, std::string path)
      : handle_(calls, handle, std::move(path)) {}

  // A full disk, like any failed or partial write, is 101.
  FileStatus Append(std::string_view data) override {
    while (!data.empty()) {
      const DWORD n = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
      DWORD written = 0;
      if (const DWORD err = handle_.calls().Write(handle_.get(), data.data(), n, &written); err != ERROR_SUCCESS) {
        return WriteFailure(err, handle_.path());
      }
      if (written == 0) return WriteFailure(ERROR_SUCCESS, handle_.path());
      data.remove_prefix(written);
    }
    return dos::kOk;
  }

  FileStatus Sync() override {
    const DWORD err = handle_.calls().Flush(handle_.get());
    return err == ERROR_SUCCESS ? dos::kOk : WriteFailure(err, handle_.path());
  }

  FileStatus Close() override { return handle_.Close(); }

 private:
  Handle handle_;
};

}  // namespace

DWORD Win32FileCalls::Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                           HANDLE* file) {
  *file = ::CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
  return *file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
}

DWORD Win32FileCalls::SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS info_class, const void* info,
                                     DWORD size) {
  return ::SetFileInformationByHandle(file, info_class, const_cast<void*>(info), size) ? ERROR_SUCCESS
                                                                                      : ::GetLastError();
}

DWORD Win32FileCalls::Lock(HANDLE file, DWORD flags, DWORD length_low, DWORD length_high, OVERLAPPED* at) {
  return ::LockFileEx(file, flags, 0, length_low, length_high, at) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD Win32FileCalls::Move(const std::wstring& from, const std::wstring& to, DWORD flags) {
  return ::MoveFileExW(from.c_str(), to.c_str(), flags) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD Win32FileCalls::Attributes(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()); }

DWORD Win32FileCalls::Describe(HANDLE file, DWORD* type, DWORD* attributes) {
  ::SetLastError(ERROR_SUCCESS);
  *type = ::GetFileType(file);
  if (*type == FILE_TYPE_UNKNOWN && ::GetLastError() != ERROR_SUCCESS) return ::GetLastError();
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return ::GetLastError();
  *attributes = tag.FileAttributes;
  return ERROR_SUCCESS;
}

DWORD Win32FileCalls::Read(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* at) {
  return ::ReadFile(file, buffer, size, read, at) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD Win32FileCalls::Write(HANDLE file, const void* data, DWORD size, DWORD* written) {
  return ::WriteFile(file, data, size, written, nullptr) ? ERROR_SUCCESS : ::GetLastError();
}

DWORD Win32FileCalls::Flush(HANDLE file) { return ::FlushFileBuffers(file) ? ERROR_SUCCESS : ::GetLastError(); }

DWORD Win32FileCalls::Close(HANDLE file) { return ::CloseHandle(file) ? ERROR_SUCCESS : ::GetLastError(); }

void Win32FileCalls::Pause(DWORD milliseconds) { ::Sleep(milliseconds); }

namespace {

// The full form of `path`, which FileRenameInfoEx wants; empty when there
// is none.
std::wstring FullPath(const std::wstring& path) {
  const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return {};
  std::wstring full(length, L'\0');
  if (::GetFullPathNameW(path.c_str(), length, full.data(), nullptr) + 1 != length) return {};
  full.resize(length - 1);
  return full;
}

// About three seconds of tries at replacing a file that is held open.
constexpr int kRenameTries = 300;
constexpr DWORD kRenamePauseMs = 10;

// Whether a rename failed only because someone has the target open: it is
// a file that could otherwise be replaced.
bool HeldOpen(Win32FileCalls& calls, DWORD err, const std::wstring& target) {
  if (err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) return false;
  const DWORD attributes = calls.Attributes(target);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// A file that a node holds open without letting it be replaced cannot take
// a rename: found here before anything moves, after waiting for the node
// as the rename would.
FileStatus WaitUntilReplaceable(Win32FileCalls& calls, const std::wstring& target, const std::string& shown) {
  for (int tries = 1;; ++tries) {
    HANDLE file;
    const DWORD err = calls.Open(target, DELETE, kShareAll, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, &file);
    if (err == ERROR_SUCCESS) {
      calls.Close(file);
      return dos::kOk;
    }
    // Anything else is for the rename itself to report.
    if (err != ERROR_SHARING_VIOLATION) return dos::kOk;
    if (tries == kRenameTries) return StatusFromWin32(err, shown);
    calls.Pause(kRenamePauseMs);
  }
}

// The POSIX rename by handle of the open `file` onto the full path `to`,
// replacing a file there: the target's name goes inside the structure, its
// length counted in bytes.
DWORD RenameByHandle(Win32FileCalls& calls, HANDLE file, const std::wstring& to) {
  const DWORD name_bytes = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::vector<char> buffer(offsetof(FILE_RENAME_INFO, FileName) + name_bytes + sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = name_bytes;
  std::memcpy(info->FileName, to.c_str(), name_bytes + sizeof(wchar_t));
  return calls.SetInformation(file, kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size()));
}

// LockFileEx's lock belongs to the handle, so a second handle in the same
// process is held off too; closing the handle, or the process ending,
// releases it.
class Win32FileLock final : public FileLock {
 public:
  Win32FileLock(Win32FileCalls& calls, HANDLE handle) : handle_(calls, handle) {}

 private:
  Handle handle_;
};

// The answers of LockFileEx that mean that the file system has no locks
// (some network shares), rather than that this lock may not be had.
bool HasNoLocks(DWORD err) {
  return err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION || err == ERROR_CALL_NOT_IMPLEMENTED;
}

// A file as the run names it, for what it tells of a failure, and as the
// system is given it.
struct Where {
  std::string shown;  // code page 437
  std::wstring wide;
};

Where At(const std::string& path) { return {path, WidePath(path)}; }

// Whether the open `file` is a regular file on a disk: not a link or any
// other reparse point, a folder, a device or a pipe (which, under wine, a
// FIFO of the Linux folder beneath is).
bool IsRegular(Win32FileCalls& calls, HANDLE file) {
  DWORD type = FILE_TYPE_UNKNOWN, attributes = 0;
  if (calls.Describe(file, &type, &attributes) != ERROR_SUCCESS) return false;
  constexpr DWORD kNotRegular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  return type == FILE_TYPE_DISK && (attributes & kNotRegular) == 0;
}

// The system's code for a file that is there but is not a regular one:
// refused as DOS refused a file it could not open.
constexpr DWORD kNotRegularFile = ERROR_CANT_ACCESS_FILE;

// Whether `a` and `b` are one file: the same volume and the same file
// number, as a second name of it has.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{}, second{};
  return ::GetFileInformationByHandle(a, &first) && ::GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

// The calls of the file system, for the paths the run gives and for the
// names in a folder found once alike.
class Win32Calls {
 public:
  explicit Win32Calls(Win32FileCalls& calls) : calls_(calls) {}

  // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS: it is 5,
  // as on DOS.
  FileStatus Open(const Where& file, DWORD access, DWORD disposition, HANDLE* handle,
                  DWORD flags = FILE_ATTRIBUTE_NORMAL) {
    const DWORD err = calls_.Open(file.wide, access, kShareAll, disposition, flags, handle);
    return err == ERROR_SUCCESS ? dos::kOk : StatusFromWin32(err, file.shown);
  }

  // Opens `file` as itself, never what a link there names, and keeps it
  // only if it is a regular file: anything else is closed again, unread
  // and unwritten, and refused.
  FileStatus OpenRegular(const Where& file, DWORD access, DWORD disposition, HANDLE* handle) {
    constexpr DWORD kItself = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    if (FileStatus err = Open(file, access, disposition, handle, kItself); !err.ok()) return err;
    if (IsRegular(calls_, *handle)) return dos::kOk;
    calls_.Close(*handle);
    *handle = INVALID_HANDLE_VALUE;
    return StatusFromWin32(kNotRegularFile, file.shown);
  }

  FileStatus OpenSequential(const Where& file, bool regular_only, std::unique_ptr<SequentialFile>* opened) {
    HANDLE handle;
    const FileStatus err = regular_only ? OpenRegular(file, GENERIC_READ, OPEN_EXISTING, &handle)
                                        : Open(file, GENERIC_READ, OPEN_EXISTING, &handle);
    if (!err.ok()) return err;
    *opened = std::make_unique<Win32SequentialFile>(calls_, handle, file.shown);
    return dos::kOk;
  }

  FileStatus Create(const Where& file, std::unique_ptr<WritableFile>* created) {
    if (!::DeleteFileW(file.wide.c_str())) {
      const DWORD err = ::GetLastError();
      if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) return StatusFromWin32(err, file.shown);
    }
    // Should a link come back between the two calls, the create fails
    // rather than follow it; a name that is a device's is refused.
    HANDLE handle;
    if (FileStatus err = OpenRegular(file, GENERIC_WRITE, CREATE_NEW, &handle); !err.ok()) return err;
    *created = std::make_unique<Win32WritableFile>(calls_, handle, file.shown);
    return dos::kOk;
  }

  FileStatus Remove(const Where& file) {
    return ::DeleteFileW(file.wide.c_str()) ? dos::kOk : LastError(file.shown);
  }

  // One step: a reader of `to` finds the old file or the new one.
  // MoveFileExW refuses to replace a file that a node has open to show it,
  // however the node shares it; Windows 10 on NTFS replaces it all the
  // same with the POSIX rename by handle, and the node reads on in the old
  // file. Where that is not to be had, the usual move; a node that shows
  // the target holds it open only a moment, and may not let it be replaced
  // meanwhile: both are then tried again for a while. Neither waits for
  // the new name to reach the disk: MOVEFILE_WRITE_THROUGH holds back only
  // a move to another drive, done as a copy, until the copy is there. See
  // SyncFolderOf.
  // Only a regular file moves into a bulletin's place: a link that took the
  // place of a temporary or of the backup would show callers whatever it
  // names, and a folder is no bulletin.
  FileStatus Rename(const Where& from, const Where& to) {
    const std::wstring full_to = FullPath(to.wide);
    for (int tries = 1;; ++tries) {
      HANDLE opened;
      if (FileStatus err = OpenRegular(from, DELETE | SYNCHRONIZE, OPEN_EXISTING, &opened); !err.ok()) return err;
      {
        const Handle file(calls_, opened);
        if (!full_to.empty() && RenameByHandle(calls_, file.get(), full_to) == ERROR_SUCCESS) return dos::kOk;
      }
      const DWORD err = calls_.Move(from.wide, to.wide, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
      if (err == ERROR_SUCCESS) return dos::kOk;
      if (tries == kRenameTries || !HeldOpen(calls_, err, to.wide)) return StatusFromWin32(err, to.shown);
      calls_.Pause(kRenamePauseMs);
    }
  }

  // Only a regular file gets a second name, and only the one looked at: a
  // link that took its place meanwhile, whichever way CreateHardLinkW
  // treats it, leaves the second name naming another file, which then
  // goes again.
  FileStatus Link(const Where& from, const Where& to) {
    HANDLE opened;
    if (FileStatus err = OpenRegular(from, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &opened); !err.ok()) return err;
    Handle source(calls_, opened);
    if (!::CreateHardLinkW(to.wide.c_str(), from.wide.c_str(), nullptr)) return LastError(to.shown);
    HANDLE made;
    if (Open(to, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &made, FILE_FLAG_OPEN_REPARSE_POINT).ok()) {
      Handle second(calls_, made);
      if (SameFile(source.get(), second.get())) return dos::kOk;
    }
    ::DeleteFileW(to.wide.c_str());
    return StatusFromWin32(kNotRegularFile, from.shown);
  }

  // MoveFileExW replaces neither a directory nor a read-only file.
  FileStatus CheckReplaceable(const Where& file) {
    const DWORD attributes = calls_.Attributes(file.wide);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD err = ::GetLastError();
      // Nothing there; a missing folder is the rename's own failure.
      if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return dos::kOk;
      return StatusFromWin32(err, file.shown);
    }
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
      return StatusFromWin32(ERROR_ACCESS_DENIED, file.shown);
    }
    return WaitUntilReplaceable(calls_, file.wide, file.shown);
  }

  // Looked at by its attributes first, so that a device's name is never
  // opened; then by a handle of the name itself, for what the attributes
  // do not tell (a FIFO under wine).
  bool IsRegularFile(const Where& file) {
    const DWORD attributes = calls_.Attributes(file.wide);
    constexpr DWORD kNotRegular = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & kNotRegular) != 0) return false;
    HANDLE handle;
    if (!OpenRegular(file, FILE_READ_ATTRIBUTES, OPEN_EXISTING, &handle).ok()) return false;
    calls_.Close(handle);
    return true;
  }

  FileStatus TryLock(const Where& file, std::unique_ptr<FileLock>* lock) {
    HANDLE handle;
    if (FileStatus err = OpenLockFile(file, &handle); !err.ok()) return err;
    auto held = std::make_unique<Win32FileLock>(calls_, handle);
    // Every byte a lock can name: a run that locked fewer, or none, would
    // hold off no other.
    OVERLAPPED from_the_start{};
    if (const DWORD err = calls_.Lock(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, MAXDWORD, MAXDWORD,
                                      &from_the_start);
        err != ERROR_SUCCESS) {
      if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
        return FileStatus(dos::kLockViolation, static_cast<int>(err), Cp437ToUtf8(file.shown), Win32Message(err));
      }
      if (HasNoLocks(err)) {
        return FileStatus(dos::kInvalidFunction, static_cast<int>(err), Cp437ToUtf8(file.shown), Win32Message(err));
      }
      return StatusFromWin32(err, file.shown);
    }
    *lock = std::move(held);
    return dos::kOk;
  }

  Win32FileCalls& calls() { return calls_; }

 private:
  // Opens the lock file for writing, creating it; one left read-only still
  // locks when opened for reading. Only a regular file is a lock file: on a
  // link, a pipe or a device the lock would hold off no other run.
  FileStatus OpenLockFile(const Where& file, HANDLE* handle) {
    const FileStatus err = OpenRegular(file, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, handle);
    if (err != dos::kAccessDenied || err.system_code() == static_cast<int>(kNotRegularFile)) return err;
    // In a folder that may not be written, the one to make it in, the first
    // refusal is the one to report.
    return OpenRegular(file, GENERIC_READ, OPEN_EXISTING, handle).ok() ? dos::kOk : err;
  }

  Win32FileCalls& calls_;
};

// `path` as GetFinalPathNameByHandleW gives it, in the usual form where
// that is short enough to take a file's name: "C:\..." or "\\server\...",
// so that names are read as they always were.
std::wstring UsualForm(std::wstring path) {
  constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\", kLong = L"\\\\?\\";
  if (path.size() + 13 >= MAX_PATH) return path;
  if (path.starts_with(kUnc)) return L"\\" + path.substr(kUnc.size() - 1);
  if (path.starts_with(kLong)) return path.substr(kLong.size());
  return path;
}

// The display folder, found once: held open without letting it be renamed
// or removed, so that neither it nor a folder above it can move while the
// run works in it, and named by the path the system found for it, so that
// a junction above it that is changed meanwhile leads nowhere else. A
// failure names the file by the folder's path as given.
class Win32Folder final : public Folder {
 public:
  Win32Folder(Win32FileCalls& calls, HANDLE held, std::string shown, std::wstring found)
      : calls_(calls), held_(calls, held), shown_(std::move(shown)), found_(std::move(found)) {}

  FileStatus OpenSequential(const std::string& name, std::unique_ptr<SequentialFile>* file) override {
    return calls_.OpenSequential(In(name), /*regular_only=*/true, file);
  }
  FileStatus Create(const std::string& name, std::unique_ptr<WritableFile>* file) override {
    return calls_.Create(In(name), file);
  }
  FileStatus Remove(const std::string& name) override { return calls_.Remove(In(name)); }
  FileStatus Rename(const std::string& from, const std::string& to) override {
    return calls_.Rename(In(from), In(to));
  }
  FileStatus Link(const std::string& from, const std::string& to) override { return calls_.Link(In(from), In(to)); }
  FileStatus CheckReplaceable(const std::string& name) override { return calls_.CheckReplaceable(In(name)); }
  bool IsRegularFile(const std::string& name) override { return calls_.IsRegularFile(In(name)); }
  // See Win32FileSystem::SyncFolderOf.
  FileStatus Sync(const std::string&) override { return dos::kOk; }
  FileStatus TryLock(const std::string& name, std::unique_ptr<FileLock>* lock) override {
    return calls_.TryLock(In(name), lock);
  }
  // A file whose name differs only in case is the same file here.
  std::string FoundName(const std::string& name) override { return name; }

 private:
  Where In(const std::string& name) const { return {shown_ + name, found_ + WidePath(name)}; }

  Win32Calls calls_;
  Handle held_;
  std::string shown_;
  std::wstring found_;
};

// The file system matches names without regard to case, so NameMatch asks
// for nothing more here.
class Win32FileSystem final : public FileSystem {
 public:
  explicit Win32FileSystem(Win32FileCalls* calls) : calls_(*calls) {}

  FileStatus OpenSequential(const std::string& path, NameMatch, std::unique_ptr<SequentialFile>* file) override {
    return calls_.OpenSequential(At(path), /*regular_only=*/false, file);
  }

  FileStatus OpenRecords(const std::string& path, NameMatch, std::unique_ptr<RecordFile>* file) override {
    HANDLE handle;
    // Read only, sharing reads and writes: a node that holds the user file
    // open against other writers does not keep the run out.
    if (FileStatus err = calls_.Open(At(path), GENERIC_READ, OPEN_EXISTING, &handle); !err.ok()) return err;
    *file = std::make_unique<Win32RecordFile>(calls_.calls(), handle, path);
    return dos::kOk;
  }

  FileStatus Create(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    return calls_.Create(At(path), file);
  }
  FileStatus Remove(const std::string& path) override { return calls_.Remove(At(path)); }
  FileStatus Rename(const std::string& from, const std::string& to) override {
    return calls_.Rename(At(from), At(to));
  }
  FileStatus Link(const std::string& from, const std::string& to) override { return calls_.Link(At(from), At(to)); }
  FileStatus CheckReplaceable(const std::string& path) override { return calls_.CheckReplaceable(At(path)); }

  // Nothing is forced here: FlushFileBuffers is made for a file, or for a
  // whole volume by an administrator, not for a folder, and NTFS writes a
  // rename to its journal on its own, soon after. So on Windows kOk means
  // that the files' bytes are on the disk (WritableFile::Sync) and the
  // renames done; a power cut in that moment may still undo the renames.
  FileStatus SyncFolderOf(const std::string&) override { return dos::kOk; }

  FileStatus TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    return calls_.TryLock(At(path), lock);
  }

  bool IsRegularFile(const std::string& path) override { return calls_.IsRegularFile(At(path)); }

  // A file whose name differs only in case is the same file here.
  std::string FoundName(const std::string& path) override { return path; }

  // The folder is opened as a folder (a junction that is the folder itself
  // is followed, as the path names it); a file in its place is a folder
  // that is not there, as DOS found it. It is shared for reading and
  // writing, so that the board and other runs work in it meanwhile, but
  // not for deleting, which holds its name and its parents' names.
  FileStatus OpenFolderOf(const std::string& path, std::unique_ptr<Folder>* folder) override {
    const std::string prefix = path.substr(0, path.find_last_of("\\/:") + 1);
    const std::wstring wide = prefix.empty() ? L"." : WidePath(prefix);
    HANDLE handle;
    // Listing is the access that holds the folder in place (an open for
    // its attributes alone shares with anyone); a folder that may be
    // written but not listed is still found, though not held.
    DWORD err = OpenFolder(wide, FILE_LIST_DIRECTORY, &handle);
    if (err == ERROR_ACCESS_DENIED) err = OpenFolder(wide, FILE_READ_ATTRIBUTES, &handle);
    if (err == ERROR_FILE_NOT_FOUND) err = ERROR_PATH_NOT_FOUND;
    if (err != ERROR_SUCCESS) return StatusFromWin32(err, path);
    Handle held(calls_.calls(), handle);
    DWORD type = FILE_TYPE_UNKNOWN, attributes = 0;
    if (calls_.calls().Describe(handle, &type, &attributes) != ERROR_SUCCESS ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return StatusFromWin32(ERROR_PATH_NOT_FOUND, path);
    }
    *folder = std::make_unique<Win32Folder>(calls_.calls(), held.Release(), prefix, FoundFolder(handle, wide));
    return dos::kOk;
  }

 private:
  DWORD OpenFolder(const std::wstring& path, DWORD access, HANDLE* handle) {
    return calls_.calls().Open(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, handle);
  }

  // The folder's path as the system found it, with a separator for the
  // names to follow; the path as given, made full, where the system
  // cannot tell (a file system that keeps no such path).
  static std::wstring FoundFolder(HANDLE folder, const std::wstring& given) {
    std::wstring found(MAX_PATH, L'\0');
    for (;;) {
      const DWORD n = ::GetFinalPathNameByHandleW(folder, found.data(), static_cast<DWORD>(found.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (n == 0) {
        found = FullPath(given);
        break;
      }
      if (n < found.size()) {
        found.resize(n);
        found = UsualForm(found);
        break;
      }
      found.resize(n);
    }
    if (found.empty()) found = given;
    if (found.back() != L'\\' && found.back() != L'/') found += L'\\';
    return found;
  }

  Win32Calls calls_;
};

}  // namespace

std::wstring WidePath(std::string_view cp437_path) {
  std::wstring wide;
  wide.reserve(cp437_path.size());
  for (const char c : cp437_path) wide.push_back(static_cast<wchar_t>(Cp437NameUnit(static_cast<unsigned char>(c))));
  return wide;
}

std::unique_ptr<FileSystem> NewWin32FileSystem() {
  static Win32FileCalls system_calls;
  return NewWin32FileSystem(&system_calls);
}

std::unique_ptr<FileSystem> NewWin32FileSystem(Win32FileCalls* calls) {
  return std::make_unique<Win32FileSystem>(calls);
}

}  // namespace orvanta
