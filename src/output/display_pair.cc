#include "output/display_pair.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "platform/dos_error.h"

namespace orvanta {

// One file of the pair: written under its temporary name through a small
// buffer, and moved to its target only when the whole pair is complete.
struct DisplayMember {
  Str255 Temporary;
  Str255 Target;
  FailSite CreateSite;
  FailSite WriteSite;
  FailSite CloseSite;
  FailSite ReplaceSite;

  std::unique_ptr<WritableFile> File;
  bool Created = false;  // the temporary is ours to remove
  std::array<char, kDisplayBufferSize> Buffer{};
  std::size_t Used = 0;
};

struct DisplayWriter::Files {
  /// Held from before the temporaries are created until the pair is in
  /// place or dropped; declared first, so that it goes last.
  std::unique_ptr<FileLock> Lock;
  FileSystem* Fs = nullptr;
  DisplayMember Plain;
  DisplayMember Colour;
  /// A second name of the previous plain file while the new pair moves in:
  /// the way back, should the colour file fail to take its place.
  Str255 Backup;
  bool BackupCreated = false;  // the backup is ours to remove
  Str255 LockName;
};

namespace {

// How long a run waits between tries at a lock that another run holds:
// short beside a run, long enough not to keep a processor busy.
constexpr auto kLockRetry = std::chrono::milliseconds(50);

bool IsMissing(FileStatus err) { return err == dos::kFileNotFound || err == dos::kPathNotFound; }

DisplayMember NewMember(const Str255& base, std::string_view temporary_ext, std::string_view target_ext,
                        FailSite create, FailSite write, FailSite close, FailSite replace) {
  DisplayMember member;
  member.Temporary = base + temporary_ext;
  member.Target = base + target_ext;
  member.CreateSite = create;
  member.WriteSite = write;
  member.CloseSite = close;
  member.ReplaceSite = replace;
  return member;
}

// A `DisplayBase` so long that the 255-character cut takes the extensions
// off would give the temporaries, the targets, the backup and the lock one
// name, and moving the new pair in would then remove it again. Such a name
// cannot be a DOS path, so it fails as one that is not found, before
// anything is written.
bool NamesAreDistinct(const DisplayWriter::Files& files) {
  const std::array<const Str255*, 6> names = {&files.Plain.Temporary, &files.Plain.Target,
                                              &files.Colour.Temporary, &files.Colour.Target,
                                              &files.Backup, &files.LockName};
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[i]->view() == names[j]->view()) return false;
    }
  }
  return true;
}

// `path` with the ASCII letters of its last name in capitals; its folders
// as given, since every call finds those as DOS does.
Str255 InCapitals(const Str255& path) {
  Str255 capitals;
  const std::size_t name = path.view().find_last_of("\\/:") + 1;  // 0 when there is none
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    capitals += i >= name && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return capitals;
}

// Runs on the same `DisplayBase` take turns, so that no run installs or
// removes another's temporaries: a later run waits here for the earlier
// one's pair to be in place, its screen showing that it has come this far
// (the final counters and both lines) rather than a frame drawn earlier.
// Only a file system that has no locks at all leaves the run to go on
// without one; a lock file that cannot be had ends the run before anything
// is written, as the first file of the pair (so a missing folder fails as
// it always has).
void TakeLock(Console& console, Platform& platform, DisplayWriter::Files& files) {
  // A run whose `DisplayBase` differs only in case takes the same lock: the
  // lock file that is there under any case, else one named in capitals, as
  // DOS names it, so that two first runs cannot each make their own.
  files.LockName = Str255(files.Fs->FoundName(InCapitals(files.LockName).str()));
  for (;;) {
    const FileStatus err = files.Fs->TryLock(files.LockName.str(), &files.Lock);
    if (err.ok()) return;
    if (err == dos::kInvalidFunction) {
      err.Ignore("a file system without locks leaves the run without one");
      return;
    }
    if (err != dos::kLockViolation) FailRun(console, err.number(), site::kDisplayCreatePlain);
    console.NoticeBreak();
    console.PresentNow();
    platform.Pause(kLockRetry);
  }
}

// DOS shows one file for names that differ only in case, so a file of
// the previous pair named so (an old bulletin in lower case) is the one
// to replace, under its own name, rather than a second one beside it.
// Found once the lock is held: a run before this one may have just
// written it. The temporaries and the backup keep their own names, beside
// the targets.
void FindTargets(DisplayWriter::Files& files) {
  for (DisplayMember* member : {&files.Plain, &files.Colour}) {
    member->Target = Str255(files.Fs->FoundName(member->Target.str()));
  }
}

void Create(Console& console, FileSystem& fs, DisplayMember& member) {
  // A temporary left by a run that crashed is replaced, so none pile up;
  // a link in its place is removed, never written through.
  FailRunOnError(console, fs.Create(member.Temporary.str(), &member.File), member.CreateSite);
  member.Created = true;
  // Readable by whoever could read the previous one, whatever the umask of
  // the account that runs this time.
  member.File->TakePermissionsOf(member.Target.str());
}

void Flush(Console& console, DisplayMember& member) {
  if (member.Used == 0) return;
  const std::string_view pending(member.Buffer.data(), member.Used);
  member.Used = 0;
  FailRunOnError(console, member.File->Append(pending), member.WriteSite);
}

void Write(Console& console, DisplayMember& member, std::string_view data) {
  while (!data.empty()) {
    if (member.Used == member.Buffer.size()) Flush(console, member);
    const std::size_t n = std::min(member.Buffer.size() - member.Used, data.size());
    std::memcpy(member.Buffer.data() + member.Used, data.data(), n);
    member.Used += n;
    data.remove_prefix(n);
  }
}

// Everything written reaches the disk before the file may replace the
// previous one.
void Complete(Console& console, DisplayMember& member) {
  Flush(console, member);
  FailRunOnError(console, member.File->Sync(), member.CloseSite);
  const FileStatus err = member.File->Close();
  member.File.reset();
  FailRunOnError(console, err, member.CloseSite);
}

// Copies `from` to `to`, for a file system without links.
FileStatus CopyFile(FileSystem& fs, const std::string& from, const std::string& to, bool* created) {
  std::unique_ptr<SequentialFile> in;
  if (FileStatus err = fs.OpenSequential(from, NameMatch::kExact, &in); !err.ok()) return err;
  std::unique_ptr<WritableFile> out;
  if (FileStatus err = fs.Create(to, &out); !err.ok()) return err;
  *created = true;
  out->TakePermissionsOf(from);  // it may go back in the file's place
  std::array<char, 4096> buffer;
  for (;;) {
    std::size_t got = 0;
    if (FileStatus err = in->Read(buffer.data(), buffer.size(), &got); !err.ok()) return err;
    if (got == 0) break;
    if (FileStatus err = out->Append(std::string_view(buffer.data(), got)); !err.ok()) return err;
  }
  if (FileStatus err = out->Sync(); !err.ok()) return err;
  return out->Close();
}

// Makes the way back for the previous plain file before anything moves: a
// second name for it, or a copy where the file system has no links, so
// that the target itself never leaves its place. False when there is no
// previous plain file.
bool KeepPrevious(Console& console, DisplayWriter::Files& files) {
  FileSystem& fs = *files.Fs;
  const std::string target = files.Plain.Target.str();
  const std::string backup = files.Backup.str();
  // One left by a run that died; should it stay, the link fails and the
  // copy replaces it.
  fs.Remove(backup).Ignore("a backup that stays is replaced below");
  FileStatus err = fs.Link(target, backup);
  if (err.ok()) {
    files.BackupCreated = true;
    return true;
  }
  if (IsMissing(err)) return false;
  err = CopyFile(fs, target, backup, &files.BackupCreated);
  if (err.ok()) return true;
  if (IsMissing(err) && !files.BackupCreated) return false;
  FailRun(console, err.number(), site::kDisplayKeepPlain);
}

// After the plain file has moved in and the colour file could not: the
// previous plain file takes its place again, or the new one goes when
// there was none. Should even that fail, the previous plain file stays
// under the backup's name rather than being lost.
void PutBack(DisplayWriter::Files& files, bool had_previous) {
  constexpr const char* kWhy = "the colour file's failure is the run's to report";
  FileSystem& fs = *files.Fs;
  if (!had_previous) {
    fs.Remove(files.Plain.Target.str()).Ignore(kWhy);
    return;
  }
  fs.Rename(files.Backup.str(), files.Plain.Target.str()).Ignore(kWhy);
  files.BackupCreated = false;
}

// Puts the completed pair in the place of the previous one, each file by
// one rename, so that a reader finds each target whole, old or new, at any
// moment; and the pair is either the old one or the new one after the run,
// never half of each.
void Replace(Console& console, DisplayWriter::Files& files) {
  FileSystem& fs = *files.Fs;
  DisplayMember& plain = files.Plain;
  DisplayMember& colour = files.Colour;

  // Nothing moves unless both targets can be replaced.
  for (const DisplayMember* member : {&plain, &colour}) {
    FailRunOnError(console, fs.CheckReplaceable(member->Target.str()), member->ReplaceSite);
  }
  const bool had_previous = KeepPrevious(console, files);

  // The last moment at which a break or a stop signal, come while the
  // files were written and synced, can still leave the previous pair: from
  // the first rename on, the new pair is in.
  console.NoticeBreak();
  FailRunOnError(console, fs.Rename(plain.Temporary.str(), plain.Target.str()), plain.ReplaceSite);
  plain.Created = false;
  if (FileStatus err = fs.Rename(colour.Temporary.str(), colour.Target.str()); !err.ok()) {
    PutBack(files, had_previous);
    FailRun(console, err.number(), colour.ReplaceSite);
  }
  colour.Created = false;
}

// The backup once the new pair is in; one that stays is removed by the
// next run before it makes its own.
void DropBackup(DisplayWriter::Files& files) {
  if (files.BackupCreated) files.Fs->Remove(files.Backup.str()).Ignore("the next run removes it");
  files.BackupCreated = false;
}

// The renames reach the disk, so that a run that ends well leaves the new
// pair after a power cut too. Should the folder not sync, the new pair is
// in place all the same, and the run's status says so: not 101, which
// leaves the previous pair. Putting the previous pair back would take more
// renames, no surer to reach the disk than these.
void SyncFolder(Console& console, DisplayWriter::Files& files) {
  if (FileStatus err = files.Fs->SyncFolderOf(files.Plain.Target.str()); !err.ok()) {
    err.Ignore("the folder's own failure is a write's; the run reports which pair is in place");
    FailRun(console, dos::kDeviceWriteFault, site::kDisplaySyncFolder);
  }
}

void DropMember(FileSystem& fs, DisplayMember& member) {
  if (member.File) {
    member.File->Close().Ignore("the pair is dropped: a failure that ended the run is reported already");
    member.File.reset();
  }
  if (member.Created) fs.Remove(member.Temporary.str()).Ignore("the next run replaces a temporary that stays");
  member.Created = false;
}

}  // namespace

DisplayWriter::DisplayWriter(Platform& platform, Console& console) : platform_(platform), console_(console) {}

DisplayWriter::~DisplayWriter() = default;

void DisplayPair::Open(const Str255& base) {
  console_.Use(ConsoleColors::kStep);
  console_.WriteLine({"\xFB  Deleting old display files ", base, ".CLR/BBS.."});
  console_.WriteLine("\xFB  Creating new display files..");

  files_ = std::make_unique<Files>();
  Files& files = *files_;
  files.Fs = &platform_.Files();
  files.Plain = NewMember(base, ".BB$", ".BBS", site::kDisplayCreatePlain, site::kDisplayWritePlain,
                          site::kDisplayClosePlain, site::kDisplayReplacePlain);
  files.Colour = NewMember(base, ".CL$", ".CLR", site::kDisplayCreateColour, site::kDisplayWriteColour,
                           site::kDisplayCloseColour, site::kDisplayReplaceColour);
  files.Backup = base + ".BK$";
  files.LockName = base + ".LK$";

  if (!NamesAreDistinct(files)) FailRun(console_, dos::kPathNotFound, site::kDisplayCreatePlain);
  TakeLock(console_, platform_, files);
  FindTargets(files);
  Create(console_, *files.Fs, files.Plain);
  Create(console_, *files.Fs, files.Colour);
}

void DisplayWriter::Emit(const ColorCode& color, std::string_view text, std::string_view end) {
  Files* files = files_.get();
  if (files == nullptr) return;  // a pair that is not open takes nothing
  Write(console_, files->Plain, text);
  Write(console_, files->Plain, end);
  Write(console_, files->Colour, color.Sequence);
  Write(console_, files->Colour, text);
  Write(console_, files->Colour, end);
}

ColorCode DisplayWriter::PickColor() {
  Pick pick;
  do {
    pick.Foreground = 31 + platform_.RandomBelow(6);
    pick.Intensity = platform_.RandomBelow(2);
    // Dark blue on the black screen of a caller is unreadable.
  } while ((pick.Foreground == 34 && pick.Intensity == 0) ||
           (pick.Foreground == previous_pick_.Foreground && pick.Intensity == previous_pick_.Intensity));
  previous_pick_ = pick;
  return {Str255(kEscPrefix) + Decimal(pick.Intensity).view() + ";" + Decimal(pick.Foreground).view() + "m"};
}

void DisplayPair::Close() {
  Files* files = files_.get();
  if (files == nullptr) return;
  // A break that came while the bulletin was written ends the run before
  // its files are synced, and one that comes by the first rename before
  // the new pair can replace the old one (see Replace).
  console_.NoticeBreak();
  Complete(console_, files->Plain);
  Complete(console_, files->Colour);
  Replace(console_, *files);
  DropBackup(*files);
  SyncFolder(console_, *files);
  Discard();  // the lock
}

void DisplayPair::Discard() noexcept {
  const std::unique_ptr<Files> files = std::move(files_);
  if (!files) return;
  try {
    DropMember(*files->Fs, files->Plain);
    DropMember(*files->Fs, files->Colour);
    DropBackup(*files);
  } catch (...) {
    // Paths are built on the heap; with no memory left the temporaries
    // stay behind, to be replaced by the next run.
  }
}

}  // namespace orvanta
