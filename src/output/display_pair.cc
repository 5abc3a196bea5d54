#include "output/display_pair.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/dos_error.h"
#include "run/console.h"
#include "run/run_state.h"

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

struct DisplayPair::Files {
  FileSystem* Fs = nullptr;
  DisplayMember Plain;
  DisplayMember Colour;
  /// Where the previous plain file waits while the new pair moves in.
  Str255 Backup;
};

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsMissing(int err) { return err == dos::kFileNotFound || err == dos::kPathNotFound; }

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
// off would give the temporaries, the targets and the backup one name, and
// moving the new pair in would then remove it again. Such a name cannot be
// a DOS path, so it fails as one that is not found, before anything is
// written.
bool NamesAreDistinct(const DisplayPair::Files& files) {
  const std::array<const Str255*, 5> names = {&files.Plain.Temporary, &files.Plain.Target, &files.Colour.Temporary,
                                              &files.Colour.Target, &files.Backup};
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[i]->view() == names[j]->view()) return false;
    }
  }
  return true;
}

void Create(RunState& state, FileSystem& fs, DisplayMember& member) {
  // A temporary left by a run that crashed is replaced, so none pile up.
  if (int err = fs.Create(member.Temporary.str(), &member.File); err != dos::kOk) {
    FailRun(state.console, err, member.CreateSite);
  }
  member.Created = true;
}

void Flush(RunState& state, DisplayMember& member) {
  if (member.Used == 0) return;
  const std::string_view pending(member.Buffer.data(), member.Used);
  member.Used = 0;
  if (int err = member.File->Append(pending); err != dos::kOk) FailRun(state.console, err, member.WriteSite);
}

void Write(RunState& state, DisplayMember& member, std::string_view data) {
  while (!data.empty()) {
    if (member.Used == member.Buffer.size()) Flush(state, member);
    const std::size_t n = std::min(member.Buffer.size() - member.Used, data.size());
    std::memcpy(member.Buffer.data() + member.Used, data.data(), n);
    member.Used += n;
    data.remove_prefix(n);
  }
}

// Everything written reaches the disk before the file may replace the
// previous one.
void Complete(RunState& state, DisplayMember& member) {
  Flush(state, member);
  if (int err = member.File->Sync(); err != dos::kOk) FailRun(state.console, err, member.CloseSite);
  const int err = member.File->Close();
  member.File.reset();
  if (err != dos::kOk) FailRun(state.console, err, member.CloseSite);
}

// Puts the completed pair in the place of the previous one. The previous
// plain file steps aside first, so that it can be put back should the
// colour file fail to take its place: the pair is always either the old one
// or the new one, never half of each.
void Replace(RunState& state, DisplayPair::Files& files) {
  FileSystem& fs = *files.Fs;
  DisplayMember& plain = files.Plain;
  DisplayMember& colour = files.Colour;

  int err = fs.Rename(plain.Target.str(), files.Backup.str());
  const bool had_previous = err == dos::kOk;
  if (!had_previous && !IsMissing(err)) FailRun(state.console, err, plain.ReplaceSite);

  auto put_back = [&] {
    if (had_previous) {
      fs.Rename(files.Backup.str(), plain.Target.str());
    } else {
      fs.Remove(plain.Target.str());
    }
  };

  if (err = fs.Rename(plain.Temporary.str(), plain.Target.str()); err != dos::kOk) {
    put_back();
    FailRun(state.console, err, plain.ReplaceSite);
  }
  plain.Created = false;
  if (err = fs.Rename(colour.Temporary.str(), colour.Target.str()); err != dos::kOk) {
    put_back();
    FailRun(state.console, err, colour.ReplaceSite);
  }
  colour.Created = false;
  if (had_previous) fs.Remove(files.Backup.str());
}

void Emit(RunState& state, std::string_view text, std::string_view end) {
  DisplayPair::Files* files = state.display.files.get();
  if (files == nullptr) return;  // a pair that is not open takes nothing
  Write(state, files->Plain, text);
  Write(state, files->Plain, end);
  Write(state, files->Colour, state.display.ColorCode);
  Write(state, files->Colour, text);
  Write(state, files->Colour, end);
}

void DropMember(FileSystem& fs, DisplayMember& member) {
  if (member.File) {
    member.File->Close();
    member.File.reset();
  }
  if (member.Created) fs.Remove(member.Temporary.str());
  member.Created = false;
}

}  // namespace

void OpenDisplayPair(RunState& state) {
  const Str255& base = state.config.DisplayBase;
  state.console.Use(ConsoleColors::kStep);
  state.console.WriteLine({"\xFB  Deleting old display files ", base, ".CLR/BBS.."});
  state.console.WriteLine("\xFB  Creating new display files..");

  auto files = std::make_shared<DisplayPair::Files>();
  files->Fs = &state.platform.Files();
  files->Plain = NewMember(base, ".BB$", ".BBS", site::kDisplayCreatePlain, site::kDisplayWritePlain,
                           site::kDisplayClosePlain, site::kDisplayReplacePlain);
  files->Colour = NewMember(base, ".CL$", ".CLR", site::kDisplayCreateColour, site::kDisplayWriteColour,
                            site::kDisplayCloseColour, site::kDisplayReplaceColour);
  files->Backup = base + ".BK$";
  state.display.files = files;

  if (!NamesAreDistinct(*files)) FailRun(state.console, dos::kPathNotFound, site::kDisplayCreatePlain);
  Create(state, *files->Fs, files->Plain);
  Create(state, *files->Fs, files->Colour);
}

void EmitLine(RunState& state, std::string_view line) { Emit(state, line, kLineEnd); }

void EmitPart(RunState& state, std::string_view piece) { Emit(state, piece, {}); }

void PickColor(RunState& state) {
  DisplayPair::Pick& previous = state.display.PreviousPick;
  DisplayPair::Pick pick;
  do {
    pick.Foreground = 31 + state.platform.RandomBelow(6);
    pick.Intensity = state.platform.RandomBelow(2);
    // Dark blue on the black screen of a caller is unreadable.
  } while ((pick.Foreground == 34 && pick.Intensity == 0) ||
           (pick.Foreground == previous.Foreground && pick.Intensity == previous.Intensity));
  previous = pick;
  state.display.ColorCode = state.EscPrefix + Decimal(pick.Intensity).view() + ";" +
                            Decimal(pick.Foreground).view() + "m";
}

void CloseDisplayPair(RunState& state) {
  DisplayPair::Files* files = state.display.files.get();
  if (files == nullptr) return;
  // A break that came while the bulletin was written ends the run before
  // the new pair can replace the old one.
  state.console.NoticeBreak();
  Complete(state, files->Plain);
  Complete(state, files->Colour);
  Replace(state, *files);
  state.display.files.reset();
}

void DiscardDisplayPair(RunState& state) noexcept {
  const std::shared_ptr<DisplayPair::Files> files = std::move(state.display.files);
  if (!files) return;
  try {
    DropMember(*files->Fs, files->Plain);
    DropMember(*files->Fs, files->Colour);
  } catch (...) {
    // Paths are built on the heap; with no memory left the temporaries
    // stay behind, to be replaced by the next run.
  }
}

}  // namespace orvanta
