#ifndef ORVANTA_OUTPUT_DISPLAY_PAIR_H_
#define ORVANTA_OUTPUT_DISPLAY_PAIR_H_

#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/short_string.h"

namespace orvanta {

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
class DisplayPair {
 public:
  /// `platform` gives the files, the pause while another run holds the
  /// lock and the random source of PickColor.
  DisplayPair(Platform& platform, Console& console);
  ~DisplayPair();
  DisplayPair(const DisplayPair&) = delete;
  DisplayPair& operator=(const DisplayPair&) = delete;

  /// Shows its two console lines, waits for the lock while another run
  /// holds it, then creates both files empty under their temporary names.
  void Open(const Str255& display_base);
  /// The line and CR LF to the plain file; `color`, the line and CR LF to
  /// the colour file.
  void EmitLine(const ColorCode& color, std::string_view line) { Emit(color, line, kLineEnd); }
  /// As EmitLine, without line ends.
  void EmitPart(const ColorCode& color, std::string_view piece) { Emit(color, piece, {}); }
  /// A fresh random colour, never the one this pair picked last.
  ColorCode PickColor();
  /// Completes both files, forces them to the disk and puts them in the
  /// place of the previous pair; returns once the folder's new names are
  /// on the disk too, where the system allows (FileSystem::SyncFolderOf).
  void Close();
  /// Drops a pair that was not completed: closes what is open and removes
  /// the temporaries, leaving the previous pair. Safe to call at any time,
  /// and again.
  void Discard() noexcept;

  // The open files; empty when the pair is closed. See display_pair.cc.
  struct Files;

 private:
  static constexpr std::string_view kLineEnd = "\r\n";

  /// What PickColor chose last; a Foreground of 0 means nothing yet.
  struct Pick {
    int Foreground = 0;
    int Intensity = 0;
  };

  void Emit(const ColorCode& color, std::string_view text, std::string_view end);

  Platform& platform_;
  Console& console_;
  Pick previous_pick_;
  std::unique_ptr<Files> files_;
};

}  // namespace orvanta

#endif  // ORVANTA_OUTPUT_DISPLAY_PAIR_H_
