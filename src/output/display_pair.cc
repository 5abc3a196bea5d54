#include "output/display_pair.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "platform/cp437.h"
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
  /// The display folder, found once; every name below is a name in it.
  std::unique_ptr<Folder> Dir;
  DisplayMember Plain;
  DisplayMember Colour;
  /// A second name of the previous plain file while the new pair moves in:
  /// the way back, should the colour file fail to take its place.
  Str255 Backup;
  bool BackupCreated = false;  // the backup is ours to remove
  Str255 LockName;
  /// `DisplayBase` as the configuration gives it, for the run's own lines.
  Str255 Base;
};

namespace {

// How long a run waits between tries at a lock that another run holds:
// short beside a run, long enough not to keep a processor busy.
constexpr auto kLockRetry = std::chrono::milliseconds(50);
// How long it waits in all, as the platform's pauses count it: a run
// takes seconds, so a lock held this long is held by no run that will
// end, or by an account that keeps runs off.
constexpr auto kLockWaitLimit = std::chrono::minutes(10);
constexpr auto kLockPauses = kLockWaitLimit / kLockRetry;

// The most that a copy of the previous plain file takes: many times any
// bulletin, which has a few hundred lines of at most 257 bytes. A larger
// file is no bulletin (one of another account's, sparse and of terabytes,
// say), and a copy of it would fill the disk.
constexpr std::size_t kLargestCopy = std::size_t{1} << 20;

bool IsMissing(const FileStatus& err) { return err == dos::kFileNotFound || err == dos::kPathNotFound; }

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

// The name of `path` in its folder.
Str255 NameIn(const Str255& path) { return Str255(path.view().substr(path.view().find_last_of("\\/") + 1)); }

// Every file of the pair by its name in the display folder, once that is
// found.
void TakeNamesInFolder(DisplayWriter::Files& files) {
  for (Str255* name : {&files.Plain.Temporary, &files.Plain.Target, &files.Colour.Temporary, &files.Colour.Target,
                       &files.Backup, &files.LockName}) {
    *name = NameIn(*name);
  }
}

// The run's own endings at the pair, each a line of its own and a status
// that no other ending gives.
[[noreturn]] void EndWith(Console& console, std::initializer_list<std::string_view> line, int status) {
  console.Use(ConsoleColors::kStep);
  console.WriteLine(line);
  throw RunEnd{status};
}

// The previous plain file is kept under the backup's name and nothing can
// put it back: the run says where it is, for the sysop to put it back by
// hand, and no run replaces it meanwhile.
[[noreturn]] void EndWithPreviousWaiting(Console& console, const Str255& base) {
  const std::string shown = Cp437ToUtf8(base.view());  // as the screen shows the configuration's text
  console.Tell({"the previous ", shown, ".BBS waits in ", shown, ".BK$: put it back by hand"});
  EndWith(console, {">  The previous ", base, ".BBS waits in ", base, ".BK$."}, kPreviousPlainWaits);
}

// `path` with the ASCII letters of its last name in capitals.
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
  files.LockName = Str255(files.Dir->FoundName(InCapitals(files.LockName).str()));
  for (std::int64_t pauses = 0;; ++pauses) {
    const FileStatus err = files.Dir->TryLock(files.LockName.str(), &files.Lock);
    if (err.ok()) return;
    if (err == dos::kInvalidFunction) {
      err.Ignore("a file system without locks leaves the run without one");
      return;
    }
    if (err != dos::kLockViolation) FailRun(console, err, site::kDisplayLock);
    if (pauses == kLockPauses) {
      const Str255 minutes = Decimal(kLockWaitLimit.count());
      console.Tell({site::kDisplayLock.Doing, " ", err.path(), ": another run has held it for ", minutes, " minutes"});
      EndWith(console, {">  Another run holds ", files.Base, ".LK$: given up after ", minutes, " minutes."},
              kLockWaitEnded);
    }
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
    member->Target = Str255(files.Dir->FoundName(member->Target.str()));
  }
}

void Create(Console& console, Folder& fs, DisplayMember& member) {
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

// Reads up to the whole of `buffer` from `in`, fewer only at its end.
FileStatus ReadFull(SequentialFile& in, std::array<char, 4096>& buffer, std::size_t* got) {
  *got = 0;
  for (;;) {
    std::size_t n = 0;
    if (FileStatus err = in.Read(buffer.data() + *got, buffer.size() - *got, &n); !err.ok()) return err;
    *got += n;
    if (n == 0 || *got == buffer.size()) return dos::kOk;
  }
}

// Copies the regular file `from` to `to`, for a file system without
// links; one of more than kLargestCopy bytes is not copied past them
// (`*too_large`). The copy is the account's alone until it is whole: only
// then does it take the permissions of the file it may go back in place of.
FileStatus CopyFile(Folder& fs, const std::string& from, const std::string& to, bool* created, bool* too_large) {
  std::unique_ptr<SequentialFile> in;
  if (FileStatus err = fs.OpenSequential(from, &in); !err.ok()) return err;
  std::unique_ptr<WritableFile> out;
  if (FileStatus err = fs.Create(to, &out); !err.ok()) return err;
  *created = true;
  std::array<char, 4096> buffer;
  for (std::size_t copied = 0;;) {
    std::size_t got = 0;
    if (FileStatus err = ReadFull(*in, buffer, &got); !err.ok()) return err;
    if (got == 0) break;
    if ((copied += got) > kLargestCopy) {
      *too_large = true;
      return dos::kOk;
    }
    if (FileStatus err = out->Append(std::string_view(buffer.data(), got)); !err.ok()) return err;
  }
  out->TakePermissionsOf(from);
  if (FileStatus err = out->Sync(); !err.ok()) return err;
  return out->Close();
}

// Whether the regular files `a` and `b` hold the same bytes, as far as a
// bulletin can reach; false when either cannot be read, or when both run
// on past kLargestCopy: two such files (sparse ones of another account's,
// say) are no bulletin and its way back, and are not read through.
bool SameBytes(Folder& fs, const std::string& a, const std::string& b) {
  std::unique_ptr<SequentialFile> in_a, in_b;
  if (!fs.OpenSequential(a, &in_a).ok() || !fs.OpenSequential(b, &in_b).ok()) return false;
  std::array<char, 4096> bytes_a, bytes_b;
  for (std::size_t compared = 0;;) {
    std::size_t got_a = 0, got_b = 0;
    if (!ReadFull(*in_a, bytes_a, &got_a).ok() || !ReadFull(*in_b, bytes_b, &got_b).ok()) return false;
    if (got_a != got_b || std::memcmp(bytes_a.data(), bytes_b.data(), got_a) != 0) return false;
    if (got_a == 0) return true;
    if ((compared += got_a) > kLargestCopy) return false;
  }
}

// A backup that a run before this one left: one with the bytes of the
// plain file (a second name or a copy made by a run that died before it
// removed it), or no regular file at all (a link or a pipe that another
// account put there), goes as the run makes its own. One that differs is
// the previous plain file that a run could not put back: it is not
// removed unseen, and the run ends before anything is written.
void CheckLeftBackup(Console& console, DisplayWriter::Files& files) {
  Folder& fs = *files.Dir;
  if (!fs.IsRegularFile(files.Backup.str())) return;
  if (!SameBytes(fs, files.Backup.str(), files.Plain.Target.str())) EndWithPreviousWaiting(console, files.Base);
}

// Makes the way back for the previous plain file before anything moves: a
// second name for it, or a copy where the file system has no links, so
// that the target itself never leaves its place. False when there is no
// previous plain file. A target that is no regular file (a link or a pipe
// that another account put there) is never read: it is kept as itself
// where it may be given a second name, else taken as none; so is one too
// large to be a bulletin, where it would have to be copied.
bool KeepPrevious(Console& console, DisplayWriter::Files& files) {
  Folder& fs = *files.Dir;
  const std::string target = files.Plain.Target.str();
  const std::string backup = files.Backup.str();
  // One left by a run that died (see CheckLeftBackup); should it stay, the
  // link fails and the copy replaces it.
  fs.Remove(backup).Ignore("a backup that stays is replaced below");
  const bool regular = fs.IsRegularFile(target);
  FileStatus err = fs.Link(target, backup);
  if (err.ok()) {
    files.BackupCreated = true;
    return true;
  }
  if (IsMissing(err) || !regular) return false;
  bool too_large = false;
  err = CopyFile(fs, target, backup, &files.BackupCreated, &too_large);
  if (err.ok() && too_large) {
    fs.Remove(backup).Ignore("a part copied that stays is replaced by the next run");
    files.BackupCreated = false;
    return false;
  }
  if (err.ok()) return true;
  if (IsMissing(err) && !files.BackupCreated) return false;
  FailRun(console, err, site::kDisplayKeepPlain);
}

// After the plain file has moved in and the colour file could not: the
// previous plain file takes its place again, or the new one goes when
// there was none. False when the previous plain file could not go back:
// it stays under the backup's name rather than being lost.
bool PutBack(DisplayWriter::Files& files, bool had_previous) {
  constexpr const char* kWhy = "the colour file's failure is the run's to report";
  Folder& fs = *files.Dir;
  if (!had_previous) {
    fs.Remove(files.Plain.Target.str()).Ignore(kWhy);
    return true;
  }
  files.BackupCreated = false;
  return fs.Rename(files.Backup.str(), files.Plain.Target.str()).ok();
}

// Puts the completed pair in the place of the previous one, each file by
// one rename, so that a reader finds each target whole, old or new, at any
// moment; and the pair is either the old one or the new one after the run,
// never half of each.
void Replace(Console& console, DisplayWriter::Files& files) {
  Folder& fs = *files.Dir;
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
    if (!PutBack(files, had_previous)) {
      console.TellFailure(colour.ReplaceSite.Doing, err);
      EndWithPreviousWaiting(console, files.Base);
    }
    FailRun(console, err, colour.ReplaceSite);
  }
  colour.Created = false;
}

// The backup once the new pair is in; one that stays is removed by the
// next run before it makes its own.
void DropBackup(DisplayWriter::Files& files) {
  if (files.BackupCreated) files.Dir->Remove(files.Backup.str()).Ignore("the next run removes it");
  files.BackupCreated = false;
}

// The renames reach the disk, so that a run that ends well leaves the new
// pair after a power cut too. Should the folder not sync, the new pair is
// in place all the same, and the run's status says so: not 101, which
// leaves the previous pair. Putting the previous pair back would take more
// renames, no surer to reach the disk than these.
void SyncFolder(Console& console, DisplayWriter::Files& files) {
  if (FileStatus err = files.Dir->Sync(files.Plain.Target.str()); !err.ok()) {
    // The folder's own failure is a write's; the status says which pair
    // is in place.
    FailRun(console, dos::kDeviceWriteFault, site::kDisplaySyncFolder, err.path(), err.reason());
  }
}

void DropMember(Folder& fs, DisplayMember& member) {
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
  files.Plain = NewMember(base, ".BB$", ".BBS", site::kDisplayCreatePlain, site::kDisplayWritePlain,
                          site::kDisplayClosePlain, site::kDisplayReplacePlain);
  files.Colour = NewMember(base, ".CL$", ".CLR", site::kDisplayCreateColour, site::kDisplayWriteColour,
                           site::kDisplayCloseColour, site::kDisplayReplaceColour);
  files.Backup = base + ".BK$";
  files.Base = base;
  files.LockName = base + ".LK$";

  if (!NamesAreDistinct(files)) {
    FailRun(console_, dos::kPathNotFound, site::kDisplayCreatePlain, Cp437ToUtf8(base.view()) + ".BB$",
            "the name does not fit in 255 characters");
  }
  // One folder for the whole run, found before the lock as the first file
  // of the pair would be (so a missing folder fails as it always has).
  FailRunOnError(console_, platform_.Files().OpenFolderOf(files.LockName.str(), &files.Dir), site::kDisplayLock);
  TakeNamesInFolder(files);
  TakeLock(console_, platform_, files);
  FindTargets(files);
  CheckLeftBackup(console_, files);
  Create(console_, *files.Dir, files.Plain);
  Create(console_, *files.Dir, files.Colour);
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
  if (!files || !files->Dir) return;
  try {
    DropMember(*files->Dir, files->Plain);
    DropMember(*files->Dir, files->Colour);
    DropBackup(*files);
  } catch (...) {
    // Paths are built on the heap; with no memory left the temporaries
    // stay behind, to be replaced by the next run.
  }
}

}  // namespace orvanta
