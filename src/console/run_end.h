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
/// for each place where a file failure is detected.
struct FailSite {
  std::uint16_t Segment;
  std::uint16_t Offset;
};

namespace site {
inline constexpr FailSite kConfigRead{0x0001, 0x00A6};
inline constexpr FailSite kConfigClose{0x0001, 0x00D2};
inline constexpr FailSite kUsersSize{0x0002, 0x0051};
inline constexpr FailSite kUsersRead{0x0002, 0x0093};
inline constexpr FailSite kUsersShort{0x0002, 0x00B4};
inline constexpr FailSite kUsersClose{0x0002, 0x0118};
inline constexpr FailSite kLogRead{0x0003, 0x0064};
inline constexpr FailSite kLogClose{0x0003, 0x01F0};
inline constexpr FailSite kDisplayCreatePlain{0x0004, 0x003B};
inline constexpr FailSite kDisplayCreateColour{0x0004, 0x005C};
inline constexpr FailSite kDisplayWritePlain{0x0004, 0x0121};
inline constexpr FailSite kDisplayWriteColour{0x0004, 0x0147};
inline constexpr FailSite kDisplayClosePlain{0x0004, 0x02A0};
inline constexpr FailSite kDisplayCloseColour{0x0004, 0x02C5};
inline constexpr FailSite kDisplayKeepPlain{0x0004, 0x02D7};  // the way back for the old .BBS
inline constexpr FailSite kDisplayReplacePlain{0x0004, 0x02E9};
inline constexpr FailSite kDisplayReplaceColour{0x0004, 0x030E};
inline constexpr FailSite kDisplaySyncFolder{0x0004, 0x0330};  // the pair's names to the disk
inline constexpr FailSite kRunOther{0x0005, 0x0021};  // whatever else ended the run
}  // namespace site

}  // namespace orvanta

#endif  // ORVANTA_CONSOLE_RUN_END_H_
