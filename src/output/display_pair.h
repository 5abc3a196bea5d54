#ifndef ORVANTA_OUTPUT_DISPLAY_PAIR_H_
#define ORVANTA_OUTPUT_DISPLAY_PAIR_H_

#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/dos_error.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/short_string.h"

namespace orvanta {

/// Where writing the display pair fails, as "Runtime error NNN at
/// SSSS:OOOO." shows it.
namespace site {
inline constexpr FailSite kDisplayCreatePlain{0x0004, 0x003B, "cannot create"};
// The lock, taken before the plain file is created, fails at its place: a
// missing folder fails there as it always has.
inline constexpr FailSite kDisplayLock{0x0004, 0x003B, "cannot lock"};
inline constexpr FailSite kDisplayCreateColour{0x0004, 0x005C, "cannot create"};
inline constexpr FailSite kDisplayWritePlain{0x0004, 0x0121, "cannot write"};
inline constexpr FailSite kDisplayWriteColour{0x0004, 0x0147, "cannot write"};
inline constexpr FailSite kDisplayClosePlain{0x0004, 0x02A0, "cannot close"};
inline constexpr FailSite kDisplayCloseColour{0x0004, 0x02C5, "cannot close"};
// The way back for the old .BBS.
inline constexpr FailSite kDisplayKeepPlain{0x0004, 0x02D7, "cannot back up"};
inline constexpr FailSite kDisplayReplacePlain{0x0004, 0x02E9, "cannot replace"};
inline constexpr FailSite kDisplayReplaceColour{0x0004, 0x030E, "cannot replace"};
// The pair's names to the disk.
inline constexpr FailSite kDisplaySyncFolder{0x0004, 0x0330, "cannot sync the folder"};
}  // namespace site

/// The statuses of the run's own endings at the display pair, each with a
/// line of its own: another run held the lock for the whole wait, and the
/// previous plain file waits under the backup's name, .BK$, where no run
/// could put it back. Nothing else ends a run with them.
inline constexpr int kLockWaitEnded = dos::kLockViolation;
inline constexpr int kPreviousPlainWaits = dos::kFileExists;

/// The two characters that open every colour sequence.
inline constexpr std::string_view kEscPrefix = "\x1B[";

/// A colour sequence, written before a piece of text in the .CLR file.
struct ColorCode {
  Str255 Sequence;
};

/// Section titles are bright yellow, set by hand rather than picked.
inline ColorCode TitleColor() { return {Str255(kEscPrefix) + "1;33m"}; }

/// The output buffer of each display file, in bytes.
inline constexpr std::size_t kDisplayBufferSize = 128;

/// What a section of the bulletin does with the display pair: writes its
/// lines and picks their colours. Opening and closing the pair are the
/// driver's (DisplayPair).
class DisplayWriter {
 public:
  DisplayWriter(const DisplayWriter&) = delete;
  DisplayWriter& operator=(const DisplayWriter&) = delete;

  /// The line and CR LF to the plain file; `color`, the line and CR LF to
  /// the colour file.
  void EmitLine(const ColorCode& color, std::string_view line) { Emit(color, line, kLineEnd); }
  /// As EmitLine, without line ends.
  void EmitPart(const ColorCode& color, std::string_view piece) { Emit(color, piece, {}); }
  /// A fresh random colour, never the one this pair picked last.
  ColorCode PickColor();

  // The open files; empty when the pair is closed. See display_pair.cc.
  struct Files;

 protected:
  /// `platform` gives the files, the pause while another run holds the
  /// lock and the random source of PickColor.
  DisplayWriter(Platform& platform, Console& console);
  ~DisplayWriter();

  Platform& platform_;
  Console& console_;
  std::unique_ptr<Files> files_;

 private:
  static constexpr std::string_view kLineEnd = "\r\n";

  /// What PickColor chose last; a Foreground of 0 means nothing yet.
  struct Pick {
    int Foreground = 0;
    int Intensity = 0;
  };

  void Emit(const ColorCode& color, std::string_view text, std::string_view end);

  Pick previous_pick_;
};

/// The bulletin's two files, written in lockstep: `DisplayBase`.BBS plain
/// and `DisplayBase`.CLR with a colour sequence before every piece of text.
///
/// Both are written under fixed temporary names beside their targets
/// (`DisplayBase`.BB$ and .CL$) and take the place of the previous pair only
/// once both are complete, so a run that fails or is broken off leaves the
/// bulletin that callers saw before. Each target is replaced by one rename,
/// so a node showing the bulletin always finds both files whole.
///
/// Runs on the same `DisplayBase` take turns through an advisory lock on
/// `DisplayBase`.LK$, held from before the temporaries are created until
/// the pair is in place or dropped; the lock file itself stays.
class DisplayPair : public DisplayWriter {
 public:
  DisplayPair(Platform& platform, Console& console) : DisplayWriter(platform, console) {}
  ~DisplayPair() { Discard(); }

  /// Shows its two console lines, waits for the lock while another run
  /// holds it, then creates both files empty under their temporary names.
  void Open(const Str255& display_base);
  /// Completes both files, forces them to the disk and puts them in the
  /// place of the previous pair; returns once the folder's new names are
  /// on the disk too, where the system allows (FileSystem::SyncFolderOf).
  void Close();
  /// Drops a pair that was not completed: closes what is open and removes
  /// the temporaries, leaving the previous pair. Safe to call at any time,
  /// and again.
  void Discard() noexcept;
};

}  // namespace orvanta

#endif  // ORVANTA_OUTPUT_DISPLAY_PAIR_H_
