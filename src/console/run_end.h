#ifndef ORVANTA_CONSOLE_RUN_END_H_
#define ORVANTA_CONSOLE_RUN_END_H_

#include <cstdint>

namespace orvanta {

/// Ends the run at once with an exit status. Thrown by AbortRun, FailRun
/// and the keyboard break, and caught only by the run driver, so that what
/// is half-written is cleaned up on the way out.
struct RunEnd {
  int Status;
};

/// The failure number of a run that ran out of memory, or met any other
/// failure that is not one of its own endings: heap overflow, the number
/// that a failed allocation has always had in this format.
inline constexpr int kHeapOverflow = 203;

/// The place shown in "Runtime error NNN at SSSS:OOOO.": one fixed value
/// for each place where a file failure is detected, with what the run was
/// doing there, as the line on standard error says it ("cannot create").
/// Each phase keeps its own (namespace site, beside the phase's
/// declarations).
struct FailSite {
  std::uint16_t Segment;
  std::uint16_t Offset;
  const char* Doing;
};

}  // namespace orvanta

#endif  // ORVANTA_CONSOLE_RUN_END_H_
