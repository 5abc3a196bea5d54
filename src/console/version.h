#ifndef ORVANTA_CONSOLE_VERSION_H_
#define ORVANTA_CONSOLE_VERSION_H_

#include <string_view>

namespace orvanta {

// The version is the project's (project(orvanta VERSION ...) in
// CMakeLists.txt), handed to the code as ORVANTA_VERSION; the packages take
// theirs from the same place, the tests theirs from kProgramVersion, and the
// golden bulletins hold a placeholder for it (output/golden_file.h).
/// The program and version, as the banner and the bulletin name them.
inline constexpr std::string_view kProgramVersion = "ORVANTA v" ORVANTA_VERSION;
/// The maker's notice behind the version, on the banner and in the credit
/// line of the bulletin.
inline constexpr std::string_view kMakerNotice = "(c) 2026 The ORVANTA Developers";

}  // namespace orvanta

#endif  // ORVANTA_CONSOLE_VERSION_H_
