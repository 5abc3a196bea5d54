#include "platform/standard_output.h"

#include <cstdio>

namespace orvanta {

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails
// and is left at that.
void WriteStandardOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace orvanta
