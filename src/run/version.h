#ifndef ORVANTA_RUN_VERSION_H_
#define ORVANTA_RUN_VERSION_H_

#include <string_view>

namespace orvanta {

/// The program and version, as the banner and the bulletin name them.
inline constexpr std::string_view kProgramVersion = "ORVANTA v2.10";
/// The maker's notice behind the version, on the banner and in the credit
/// line of the bulletin.
inline constexpr std::string_view kMakerNotice = "(c) 2026 The ORVANTA Developers";

}  // namespace orvanta

#endif  // ORVANTA_RUN_VERSION_H_
