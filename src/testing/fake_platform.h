#ifndef ORVANTA_TESTING_FAKE_PLATFORM_H_
#define ORVANTA_TESTING_FAKE_PLATFORM_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/random_source.h"

namespace orvanta {

/// An in-memory file system that can be told to fail. Paths are kept in
/// the machine's form (backslashes turned to slashes); a path without a
/// directory lies in the current directory, which always exists. Each
/// failure names its file in that form, with DOS's words for its number
/// as the system's.
class FakeFileSystem final : public FileSystem {
 public:
  /// Contents by path. A written file holds every byte appended so far.
  std::map<std::string, std::string> files;
  /// Directories that exist besides the current one.
  std::set<std::string> directories;
  /// Names that hold no regular file (a link or a pipe that another
  /// account put there): never opened nor read, taken by a rename or a
  /// link as themselves, and removed by Create and Remove.
  std::set<std::string> specials;

  /// Faults by path, each a DOS failure number.
  std::map<std::string, int> open_errors;    // open, create
  std::map<std::string, int> read_errors;    // every read
  std::map<std::string, int> close_errors;
  std::map<std::string, int> remove_errors;
  std::map<std::string, int> rename_errors;       // by target
  std::map<std::string, int> rename_from_errors;  // by source
  std::map<std::string, int> link_errors;         // by the new name
  /// Faults of SyncFolderOf by folder ("" for the current one).
  std::map<std::string, int> folder_sync_errors;
  /// Faults of TryLock by lock path: dos::kLockViolation is a lock that
  /// another run holds, dos::kInvalidFunction a file system without locks,
  /// any other number a lock file that cannot be opened or created.
  std::map<std::string, int> lock_errors;
  /// Files that open for reading but not for writing (read-only).
  std::set<std::string> read_only;
  /// Bytes that writes may still take, over all files; a write past it is
  /// taken in part and fails with dos::kDiskWrite. Negative: no limit.
  std::int64_t write_budget = -1;
  /// Called before every write with the path; returning true stops the
  /// write with dos::kDiskWrite (for failing the Nth write).
  std::function<bool(const std::string& path)> fail_write;
  /// Called at every read with the count asked; a result below it is a
  /// short read of that many bytes (at least one), as network shares and
  /// FUSE mounts give. The end of the file still reads as 0.
  std::function<std::size_t(std::size_t asked)> short_read;
  /// Called at every read, before it, with the path and the place read:
  /// a DOS failure number fails the read, 0 lets it go on (and may change
  /// the file first, as a writer beside the reader does). Reads come from
  /// the run's workers too, one at a time; so do short_read and notes.
  std::function<int(const std::string& path, std::size_t offset)> on_read;
  /// Files that read only in order, as a pipe does: no reading by place.
  std::set<std::string> in_order_only;

  /// The bytes that each written file held when it was given its final
  /// permissions (WritableFile::TakePermissionsOf), by path.
  std::map<std::string, std::size_t> permissions_at;
  /// Paths synced, in order, and paths whose files were closed, in order.
  std::vector<std::string> synced;
  std::vector<std::string> closed;
  /// The folders synced, in order, each with the names of the files it
  /// held then: what a power cut after the sync leaves in it.
  struct FolderSync {
    std::string folder;
    std::set<std::string> names;
  };
  std::vector<FolderSync> folder_syncs;
  /// Files that are open now, by path; a lock file counts while its lock
  /// is held.
  std::map<std::string, int> open_count;
  /// Lock files made by TryLock, and the locks held now. Lock files are
  /// kept apart from `files`, which hold what a run reads and writes.
  std::set<std::string> lock_files;
  std::set<std::string> locks_held;

  /// Every call on the file system and its files, in order, each with
  /// whether a lock was held as it was made: "open", "read", "create",
  /// "write", "sync", "close", "remove", "rename" (by the target), "link"
  /// (by the new name), "check", "sync folder", "lock" and "unlock".
  struct Operation {
    std::string What;
    std::string Path;
    bool Locked = false;
  };
  std::vector<Operation> operations;
  /// Called after each operation is noted, as a reader looking on would.
  std::function<void()> on_operation;

  void AddFile(const std::string& path, std::string contents);
  void AddDirectory(const std::string& path);

  FileStatus OpenSequential(const std::string& path, NameMatch match,
                            std::unique_ptr<SequentialFile>* file) override;
  FileStatus OpenRecords(const std::string& path, NameMatch match, std::unique_ptr<RecordFile>* file) override;
  FileStatus Create(const std::string& path, std::unique_ptr<WritableFile>* file) override;
  FileStatus Remove(const std::string& path) override;
  FileStatus Rename(const std::string& from, const std::string& to) override;
  FileStatus Link(const std::string& from, const std::string& to) override;
  FileStatus CheckReplaceable(const std::string& path) override;
  bool IsRegularFile(const std::string& path) override;
  FileStatus SyncFolderOf(const std::string& path) override;
  FileStatus TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override;
  /// Folds the case of the last name among the files and the lock files;
  /// the fake's folders are matched exactly.
  std::string FoundName(const std::string& path) override;

  // Used by the fake files.
  void Note(const char* what, const std::string& path);
  FileStatus FaultFor(const std::map<std::string, int>& faults, const std::string& path) const;
  FileStatus TakeWrite(const std::string& path, std::string_view data, std::size_t* taken);
  /// The bytes of `path` from `offset` that one read of `n` gives.
  std::string_view TakeRead(const std::string& path, std::size_t offset, std::size_t n);
  /// Held by every read and by what it notes, which the run's workers make
  /// beside the run's thread.
  std::mutex reads_lock;

 private:
  bool DirectoryExists(const std::string& path) const;
  FileStatus MissingError(const std::string& path) const;
  std::optional<std::string> Resolve(const std::string& path, NameMatch match) const;
  /// An open of an existing file, noted, found as `match` finds it and
  /// given its fault; `found` is its name in the fake.
  FileStatus OpenExisting(const std::string& dos_path, NameMatch match, std::string* found);
};

/// The machine's threads with the processors and the least work for a
/// thread that a test sets, and a thread refused when a test says so.
class FakeWorkers final : public Workers {
 public:
  int processors = 1;
  std::int64_t least_bytes = 1;
  /// Asked at each start with its number, from 1: true refuses the thread.
  std::function<bool(int nth)> refuse;
  /// Run on each worker's thread before its work, as a processor that
  /// comes late would.
  std::function<void()> at_start;
  int starts = 0;  // threads asked for

  int Processors() override { return processors; }
  std::int64_t LeastBytesForAThread() override { return least_bytes; }
  std::unique_ptr<WorkerThread> Start(std::function<void()> work) override {
    ++starts;
    if (refuse && refuse(starts)) return nullptr;
    return host_->Start([this, work = std::move(work)] {
      if (at_start) at_start();
      work();
    });
  }

 private:
  std::unique_ptr<Workers> host_ = NewHostWorkers();
};

/// A Platform that hands every call to another, so that a test double
/// overrides only the calls it watches or changes and takes the rest from
/// the platform it wraps. Forwards every member of Platform: one added
/// there is added here. Kept out of platform.h, so that the program's own
/// calls through Platform see no second override to guess at.
class PlatformWrapper : public Platform {
 public:
  /// `target` must outlive the wrapper.
  explicit PlatformWrapper(Platform& target) : target_(target) {}

  FileSystem& Files() override { return target_.Files(); }
  Workers& Threads() override { return target_.Threads(); }
  ClockReading Now() override { return target_.Now(); }
  void SeedRandom(std::uint32_t seed) override { target_.SeedRandom(seed); }
  int RandomBelow(int bound) override { return target_.RandomBelow(bound); }
  std::uint64_t MemoryAvailable() override { return target_.MemoryAvailable(); }
  bool TakeBreak() override { return target_.TakeBreak(); }
  int StopRequest() override { return target_.StopRequest(); }
  int Finish(int status) override { return target_.Finish(status); }
  void Pause(std::chrono::milliseconds how_long) override { target_.Pause(how_long); }
  void Present(const Screen& screen, bool final) override { target_.Present(screen, final); }
  void PresentNow(const Screen& screen) override { target_.PresentNow(screen); }
  void WriteError(std::string_view text) override { target_.WriteError(text); }

 private:
  Platform& target_;
};

/// A platform for tests: fake files, a set clock, a seeded or scripted
/// random source, and a screen that is kept rather than drawn.
class FakePlatform final : public Platform {
 public:
  FakeFileSystem fs;
  FakeWorkers workers;
  ClockReading clock{2026, 12, 22, 9, 5, 3, 42};
  std::uint64_t memory = 523'776;
  /// Draws handed out before the seeded source is used.
  std::deque<int> scripted_draws;
  /// Asked at every console write; true is a keyboard break, or the stop
  /// request `stop` when that is set.
  std::function<bool()> break_when;
  int stop = 0;
  /// Called at every Pause, after counting it.
  std::function<void()> on_pause;
  int pauses = 0;

  /// Every final screen shown, the last screen presented, and how many
  /// were: each that a live screen would draw, and more.
  std::optional<Screen> final_screen;
  std::optional<Screen> presented;
  int presents = 0;
  /// The latest screen shown by PresentNow, which a frame presented
  /// afterwards does not change.
  std::optional<Screen> shown_now;
  /// Called at every Present, after counting it: a test's own renderer.
  std::function<void(const Screen&, bool final)> on_present;
  std::uint32_t seed = 0;
  /// Everything written to standard error, in order.
  std::string standard_error;

  FileSystem& Files() override { return fs; }
  Workers& Threads() override { return workers; }
  ClockReading Now() override { return clock; }
  void SeedRandom(std::uint32_t s) override {
    seed = s;
    random.Seed(s);
  }
  int RandomBelow(int bound) override;
  std::uint64_t MemoryAvailable() override { return memory; }
  bool TakeBreak() override { return break_when && break_when(); }
  int StopRequest() override { return stop; }
  void Pause(std::chrono::milliseconds) override {
    ++pauses;
    if (on_pause) on_pause();
  }
  void Present(const Screen& screen, bool final) override;
  void PresentNow(const Screen& screen) override {
    ++presents;
    shown_now = screen;
  }
  void WriteError(std::string_view text) override { standard_error.append(text); }

  RandomSource random;
};

}  // namespace orvanta

#endif  // ORVANTA_TESTING_FAKE_PLATFORM_H_
