#ifndef ORVANTA_OUTPUT_DISPLAY_PAIR_H_
#define ORVANTA_OUTPUT_DISPLAY_PAIR_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/short_string.h"

namespace orvanta {

struct RunState;

/// The bulletin's two files, written in lockstep: `DisplayBase`.BBS plain
/// and `DisplayBase`.CLR with `ColorCode` before every piece of text.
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
  /// The colour sequence written before each piece of text in the .CLR file.
  Str255 ColorCode;

  /// What PickColor chose last; a Foreground of 0 means nothing yet.
  struct Pick {
    int Foreground = 0;
    int Intensity = 0;
  };
  Pick PreviousPick;

  // The open files; empty when the pair is closed. See display_pair.cc.
  struct Files;
  std::shared_ptr<Files> files;
};

/// The output buffer of each display file, in bytes.
inline constexpr std::size_t kDisplayBufferSize = 128;

/// Shows its two console lines, waits for the lock while another run holds
/// it, then creates both files empty under their temporary names.
void OpenDisplayPair(RunState& state);
/// The line and CR LF to the plain file; `ColorCode`, the line and CR LF to
/// the colour file.
void EmitLine(RunState& state, std::string_view line);
/// As EmitLine, without line ends.
void EmitPart(RunState& state, std::string_view piece);
/// A fresh random colour into `ColorCode`, never the previous pick.
void PickColor(RunState& state);
/// Completes both files, forces them to the disk and puts them in the place
/// of the previous pair.
void CloseDisplayPair(RunState& state);
/// Drops a pair that was not completed: closes what is open and removes the
/// temporaries, leaving the previous pair. Safe to call at any time, and
/// again.
void DiscardDisplayPair(RunState& state) noexcept;

}  // namespace orvanta

#endif  // ORVANTA_OUTPUT_DISPLAY_PAIR_H_
