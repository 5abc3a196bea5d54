/*
 * Keeps a file system in memory for tests: contents sit in a map keyed by slash-form path, and
 * open files hold only their path and look the contents up on each access. A typical operation
 * converts the DOS path, adds an entry to the operations log, consulting the fault maps before it
 * changes any state, so a test can inject a failure and then check the order of steps. The
 * open-file classes share one helper for counting opens, reading and closing. The platform at the
 * end serves scripted random draws ahead of seeded ones and records presented screens.
 */
#include "testing/fake_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/path.h"
#include "platform/read_ahead.h"

namespace orvanta {
namespace {

// The fake's own form of a path, the same on every platform: backslashes
// become slashes.
std::string FakePath(std::string_view dos_path) { return WithSlashes(dos_path); }

// A failure of the file `path`, in the fake's form, with DOS's words for
// `number` as the system's; success for 0.
FileStatus Refused(int number, const std::string& path) {
  return number == dos::kOk ? FileStatus() : FileStatus(number, 0, path, {});
}

// What every fake open file does with the file system: it counts as open
// until it is closed, once, and notes its reads and its close, each of
// which may be given a fault.
class FakeOpenFile {
 public:
  FakeOpenFile(FakeFileSystem* fs, std::string path) : fs_(fs), path_(std::move(path)) { ++fs_->open_count[path_]; }

  FakeFileSystem* fs() const { return fs_; }
  const std::string& path() const { return path_; }

  /// Up to `n` bytes at `offset` into `buffer`, as the file system lets
  /// them be read.
  FileStatus Read(std::size_t offset, char* buffer, std::size_t n, std::size_t* got) {
    *got = 0;
    // Held for the whole read, because ranged reads may overlap while the log, the hooks and the
    // contents are shared. An on_read hook must not read a fake file itself, as that would lock
    // the same mutex twice.
    std::lock_guard<std::mutex> hold(fs_->reads_lock);
    fs_->Note("read", path_);
    if (FileStatus err = fs_->FaultFor(fs_->read_errors, path_); !err.ok()) return err;
    if (fs_->on_read) {
      // The hook's number goes back without a path, unlike a fault from read_errors, which is
      // looked up first and names the file.
      if (const int failure = fs_->on_read(path_, offset); failure != 0) return failure;
    }
    const std::string_view bytes = fs_->TakeRead(path_, offset, n);
    *got = bytes.copy(buffer, bytes.size());
    return dos::kOk;
  }
  FileStatus Close() {
    // A repeated close does nothing and succeeds, so destructors can call Close after the owner
    // has. A close fault is reported by the first call alone, with the file already counted as
    // closed.
    if (closed_) return dos::kOk;
    closed_ = true;
    fs_->Note("close", path_);
    --fs_->open_count[path_];
    fs_->closed.push_back(path_);
    return fs_->FaultFor(fs_->close_errors, path_);
  }

 private:
  FakeFileSystem* fs_;
  std::string path_;
  bool closed_ = false;
};

// One object serves both ways of reading: Read advances pos_, while ReadAt takes its own offset
// and leaves pos_ alone.
class FakeSequentialFile final : public SequentialFile, public RangedFile {
 public:
  FakeSequentialFile(FakeFileSystem* fs, std::string path) : file_(fs, std::move(path)) {}
  // A close fault met here is dropped, since a destructor has no caller to report it to.
  ~FakeSequentialFile() override { Close().Ignore(kDroppedUnclosed); }
  FileStatus Read(char* buffer, std::size_t n, std::size_t* got) override {
    const FileStatus err = file_.Read(pos_, buffer, n, got);
    // A failed read sets *got to 0, so the position stays put; a short read advances it by just
    // the bytes that came.
    pos_ += *got;
    return err;
  }
  FileStatus Close() override { return file_.Close(); }

  RangedFile* Ranged() override { return file_.fs()->in_order_only.count(file_.path()) != 0 ? nullptr : this; }
  FileStatus Size(std::int64_t* bytes) override {
    // The lookup with [] inserts an empty entry if the name has gone since the open, so even
    // asking for the size can change the map and needs the lock.
    std::lock_guard<std::mutex> hold(file_.fs()->reads_lock);
    *bytes = static_cast<std::int64_t>(file_.fs()->files[file_.path()].size());
    return dos::kOk;
  }
  FileStatus ReadAt(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    return file_.Read(static_cast<std::size_t>(offset), buffer, n, got);
  }

 private:
  FakeOpenFile file_;
  std::size_t pos_ = 0;
};

// Read through the same read-ahead as the machine's record files, so that
// short reads reach it.
class FakeRecordFile final : public ReadAheadRecordFile {
 public:
  FakeRecordFile(FakeFileSystem* fs, std::string path) : file_(fs, std::move(path)) {}
  ~FakeRecordFile() override { Close().Ignore(kDroppedUnclosed); }
  FileStatus Size(std::int64_t* bytes) override {
    *bytes = static_cast<std::int64_t>(file_.fs()->files[file_.path()].size());
    return dos::kOk;
  }
  FileStatus Close() override { return file_.Close(); }
  std::string_view Name() const override { return file_.path(); }

 private:
  FileStatus ReadBlock(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    return file_.Read(static_cast<std::size_t>(offset), buffer, n, got);
  }

  FakeOpenFile file_;
};

class FakeWritableFile final : public WritableFile {
 public:
  FakeWritableFile(FakeFileSystem* fs, std::string path) : file_(fs, std::move(path)) {}
  ~FakeWritableFile() override { Close().Ignore(kDroppedUnclosed); }
  FileStatus Append(std::string_view data) override {
    FakeFileSystem* fs = file_.fs();
    std::size_t taken = 0;
    fs->Note("write", file_.path());
    const FileStatus err = fs->TakeWrite(file_.path(), data, &taken);
    // What was taken is stored even on failure, as on a disk that fills up: with a budget of 3,
    // appending "HELLO" stores "HEL" and returns a disk write error.
    fs->files[file_.path()].append(data.substr(0, taken));
    return err;
  }
  void TakePermissionsOf(const std::string&) override {
    // Records how many bytes the file held at this moment, so 0 shows that the permissions were
    // taken before any content was written.
    file_.fs()->permissions_at[file_.path()] = file_.fs()->files[file_.path()].size();
  }
  FileStatus Sync() override {
    file_.fs()->Note("sync", file_.path());
    file_.fs()->synced.push_back(file_.path());
    return dos::kOk;
  }
  FileStatus Close() override { return file_.Close(); }

 private:
  FakeOpenFile file_;
};

class FakeFileLock final : public FileLock {
 public:
  FakeFileLock(FakeFileSystem* fs, std::string path) : fs_(fs), path_(std::move(path)) {
    fs_->locks_held.insert(path_);
    ++fs_->open_count[path_];  // a held lock is an open lock file, as on a real system
  }
  ~FakeFileLock() override {
    --fs_->open_count[path_];
    // Released before the note, so the unlock entry is marked as made under a lock only if another
    // one is still held.
    fs_->locks_held.erase(path_);
    fs_->Note("unlock", path_);
  }

 private:
  FakeFileSystem* fs_;
  std::string path_;
};

}  // namespace

void FakeFileSystem::AddFile(const std::string& path, std::string contents) {
  files[FakePath(path)] = std::move(contents);
}

void FakeFileSystem::AddDirectory(const std::string& path) { directories.insert(FakePath(path)); }

// Asks about the folder that holds `path`, not `path` itself. A bare file name has no folder and
// passes.
bool FakeFileSystem::DirectoryExists(const std::string& path) const {
  const std::string_view dir = DirectoryPart(path);
  return dir.empty() || directories.count(std::string(dir)) != 0;
}

FileStatus FakeFileSystem::MissingError(const std::string& path) const {
  return Refused(DirectoryExists(path) ? dos::kFileNotFound : dos::kPathNotFound, path);
}

// The entry records whether any lock is held, not which one. The hook runs after the entry is
// added, so it can inspect it.
void FakeFileSystem::Note(const char* what, const std::string& path) {
  operations.push_back({what, path, !locks_held.empty()});
  if (on_operation) on_operation();
}

// The lookup leaves the fault in place, so it strikes again on each later call until the test
// takes it out.
FileStatus FakeFileSystem::FaultFor(const std::map<std::string, int>& faults, const std::string& path) const {
  const auto it = faults.find(path);
  return it == faults.end() ? dos::kOk : Refused(it->second, path);
}

FileStatus FakeFileSystem::TakeWrite(const std::string& path, std::string_view data, std::size_t* taken) {
  *taken = 0;
  if (fail_write && fail_write(path)) return Refused(dos::kDiskWrite, path);
  // A negative budget means no limit. Otherwise the budget is shared by all files, and once it
  // reaches 0 only empty writes succeed.
  if (write_budget < 0) {
    *taken = data.size();
    return dos::kOk;
  }
  *taken = std::min<std::size_t>(data.size(), static_cast<std::size_t>(write_budget));
  write_budget -= static_cast<std::int64_t>(*taken);
  return *taken == data.size() ? dos::kOk : Refused(dos::kDiskWrite, path);
}

std::string_view FakeFileSystem::TakeRead(const std::string& path, std::size_t offset, std::size_t n) {
  const std::string_view data = files[path];
  if (offset >= data.size()) return {};
  // The clamp keeps a shortened read from returning nothing, which would look like the end of the
  // file: for n = 512, a hook's 0 becomes 1 and its 600 becomes 512. Skipping n = 0 also keeps the
  // clamp's bounds in order.
  if (short_read && n > 1) n = std::clamp<std::size_t>(short_read(n), 1, n);
  return data.substr(offset, n);
}

std::optional<std::string> FakeFileSystem::Resolve(const std::string& path, NameMatch match) const {
  if (files.count(path) != 0) return path;
  if (match != NameMatch::kFoldCase) return std::nullopt;
  const std::string_view dir = DirectoryPart(path);
  for (const auto& [name, contents] : files) {  // std::map walks in byte order
    // The folder must match exactly and the first match in byte order wins, so "log.txt" finds
    // "LOG.TXT" ahead of "Log.txt".
    if (DirectoryPart(name) == dir && EqualFoldingCase(name, path)) return name;
  }
  return std::nullopt;
}

FileStatus FakeFileSystem::OpenExisting(const std::string& dos_path, NameMatch match, std::string* found) {
  const std::string path = FakePath(dos_path);
  Note("open", path);
  const auto name = Resolve(path, match);
  if (!name) return MissingError(path);
  *found = *name;
  // The fault is looked up under the name found, not the one asked for, and a missing file is
  // reported before any fault.
  return FaultFor(open_errors, *found);
}

FileStatus FakeFileSystem::OpenSequential(const std::string& dos_path, NameMatch match,
                                          std::unique_ptr<SequentialFile>* file) {
  std::string found;
  if (FileStatus err = OpenExisting(dos_path, match, &found); !err.ok()) return err;
  *file = std::make_unique<FakeSequentialFile>(this, found);
  return dos::kOk;
}

FileStatus FakeFileSystem::OpenRecords(const std::string& dos_path, NameMatch match,
                                       std::unique_ptr<RecordFile>* file) {
  std::string found;
  if (FileStatus err = OpenExisting(dos_path, match, &found); !err.ok()) return err;
  *file = std::make_unique<FakeRecordFile>(this, found);
  return dos::kOk;
}

FileStatus FakeFileSystem::Create(const std::string& dos_path, std::unique_ptr<WritableFile>* file) {
  const std::string path = FakePath(dos_path);
  Note("create", path);
  if (!DirectoryExists(path)) return Refused(dos::kPathNotFound, path);
  if (FileStatus err = FaultFor(open_errors, path); !err.ok()) return err;
  // The last check before anything changes: a refused create leaves an existing file's contents as
  // they were, while a successful one empties them.
  if (read_only.count(path) != 0) return Refused(dos::kAccessDenied, path);
  specials.erase(path);
  files[path].clear();
  *file = std::make_unique<FakeWritableFile>(this, path);
  return dos::kOk;
}

FileStatus FakeFileSystem::Remove(const std::string& dos_path) {
  const std::string path = FakePath(dos_path);
  Note("remove", path);
  if (FileStatus err = FaultFor(remove_errors, path); !err.ok()) return err;
  // Both erasures run, and a sum of 0 means that neither a file nor a special had the name.
  if (files.erase(path) + specials.erase(path) == 0) return MissingError(path);
  return dos::kOk;
}

FileStatus FakeFileSystem::Rename(const std::string& dos_from, const std::string& dos_to) {
  const std::string from = FakePath(dos_from);
  const std::string to = FakePath(dos_to);
  // Logged under the target name. A fault can be set on either end, and the target's is checked
  // first.
  Note("rename", to);
  if (FileStatus err = FaultFor(rename_errors, to); !err.ok()) return err;
  if (FileStatus err = FaultFor(rename_from_errors, from); !err.ok()) return err;
  if (directories.count(to) != 0) return Refused(dos::kAccessDenied, to);
  // A special stays a special under its new name and displaces a file there, so the target name
  // ends up in one collection only.
  if (specials.erase(from) != 0) {
    files.erase(to);
    specials.insert(to);
    return dos::kOk;
  }
  const auto it = files.find(from);
  if (it == files.end()) return MissingError(from);
  specials.erase(to);
  // Taking the contents out and erasing the source before storing the target means that renaming a
  // file to itself keeps its contents.
  std::string contents = std::move(it->second);
  files.erase(it);
  files[to] = std::move(contents);
  return dos::kOk;
}

FileStatus FakeFileSystem::Link(const std::string& dos_from, const std::string& dos_to) {
  const std::string from = FakePath(dos_from);
  const std::string to = FakePath(dos_to);
  Note("link", to);
  if (FileStatus err = FaultFor(link_errors, to); !err.ok()) return err;
  // Unlike Rename, a link never replaces: a file, special or directory already at the target
  // refuses it.
  if (files.count(to) != 0 || specials.count(to) != 0 || directories.count(to) != 0) {
    return Refused(dos::kAccessDenied, to);
  }
  if (specials.count(from) != 0) {
    specials.insert(to);
    return dos::kOk;
  }
  const auto it = files.find(from);
  if (it == files.end()) return MissingError(from);
  // Nothing writes to a linked file, so a copy behaves as a second name.
  files[to] = it->second;
  return dos::kOk;
}

FileStatus FakeFileSystem::CheckReplaceable(const std::string& dos_path) {
  const std::string path = FakePath(dos_path);
  Note("check", path);
  // Only a directory stands in the way; a missing path passes.
  return Refused(directories.count(path) != 0 ? dos::kAccessDenied : dos::kOk, path);
}

bool FakeFileSystem::IsRegularFile(const std::string& dos_path) {
  return files.count(FakePath(dos_path)) != 0;
}

FileStatus FakeFileSystem::SyncFolderOf(const std::string& dos_path) {
  const std::string folder(DirectoryPart(FakePath(dos_path)));
  Note("sync folder", folder);
  if (FileStatus err = FaultFor(folder_sync_errors, folder); !err.ok()) return err;
  // Takes a snapshot of the file names in the folder, so a test can tell whether a create or
  // rename came before the sync. A failed sync leaves no snapshot.
  FolderSync sync{folder, {}};
  for (const auto& [name, contents] : files) {
    if (DirectoryPart(name) == folder) sync.names.insert(name);
  }
  folder_syncs.push_back(std::move(sync));
  return dos::kOk;
}

FileStatus FakeFileSystem::TryLock(const std::string& dos_path, std::unique_ptr<FileLock>* lock) {
  const std::string path = FakePath(dos_path);
  if (FileStatus err = FaultFor(lock_errors, path); !err.ok()) return err;
  if (!DirectoryExists(path)) return Refused(dos::kPathNotFound, path);
  if (locks_held.count(path) != 0) return Refused(dos::kLockViolation, path);
  // The name stays here after the lock is released, so FoundName can still find the lock file.
  lock_files.insert(path);
  *lock = std::make_unique<FakeFileLock>(this, path);
  // Noted once the lock is held, so its own entry counts as under the lock; a refused try leaves
  // no entry.
  Note("lock", path);
  return dos::kOk;
}

std::string FakeFileSystem::FoundName(const std::string& dos_path) {
  const std::string path = FakePath(dos_path);
  if (files.count(path) != 0 || lock_files.count(path) != 0) return dos_path;
  const std::string_view folder = FolderPart(path);
  std::optional<std::string> best;
  // Files and lock files are walked one after the other, so the least name in byte order is kept
  // across both.
  const auto consider = [&](const std::string& name) {
    if (FolderPart(name) == folder && EqualFoldingCase(name, path) && (!best || name < *best)) best = name;
  };
  for (const auto& [name, contents] : files) consider(name);
  for (const std::string& name : lock_files) consider(name);
  if (!best) return dos_path;
  // The folder keeps the caller's spelling and only the name is replaced: "DISPLAY\bullet1.bbs"
  // becomes "DISPLAY\BULLET1.BBS" if that is the file present.
  return dos_path.substr(0, folder.size()) + std::string(NamePart(*best));
}

int FakePlatform::RandomBelow(int bound) {
  // A scripted draw is returned without a check against `bound`, and the seeded source does not
  // advance until the script runs out.
  if (!scripted_draws.empty()) {
    const int draw = scripted_draws.front();
    scripted_draws.pop_front();
    return draw;
  }
  return random.Below(bound);
}

void FakePlatform::Present(const Screen& screen, bool final) {
  ++presents;
  presented = screen;
  if (final) final_screen = screen;
  // Called last, so the hook sees the count and the recorded screens already updated.
  if (on_present) on_present(screen, final);
}

}  // namespace orvanta
