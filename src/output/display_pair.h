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
class DisplayPair {
 public:
  /// The colour sequence written before each piece of text in the .CLR file.
  Str255 ColorCode;

  // Implementation state of the pair; see display_pair.cc.
  struct Files;
  std::shared_ptr<Files> files;
};

/// Shows its two console lines, then creates the pair.
void OpenDisplayPair(RunState& state);
/// The line and CR LF to the plain file; `ColorCode`, the line and CR LF to
/// the colour file.
void EmitLine(RunState& state, std::string_view line);
/// As EmitLine, without line ends.
void EmitPart(RunState& state, std::string_view piece);
/// A fresh random colour into `ColorCode`, never the previous pick.
void PickColor(RunState& state);
/// Completes both files.
void CloseDisplayPair(RunState& state);
/// Drops a pair that was not completed; safe to call at any time.
void DiscardDisplayPair(RunState& state) noexcept;

}  // namespace orvanta

#endif  // ORVANTA_OUTPUT_DISPLAY_PAIR_H_
