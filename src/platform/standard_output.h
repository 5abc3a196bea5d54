#ifndef ORVANTA_PLATFORM_STANDARD_OUTPUT_H_
#define ORVANTA_PLATFORM_STANDARD_OUTPUT_H_

#include <string_view>

namespace orvanta {

/// Writes `text` to standard output and flushes it, for an answer given
/// before any platform is made (the usage, the version): the console is
/// left as it was, and a reader that has gone loses the text without
/// ending the process by a signal.
void WriteStandardOutput(std::string_view text);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_STANDARD_OUTPUT_H_
