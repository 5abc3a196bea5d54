#include "platform/standard_output.h"

#include <signal.h>

#include <cstdio>

namespace orvanta {

// The write to a pipe whose reader has gone then fails with EPIPE instead
// of raising SIGPIPE; nothing is caught, and the process ends soon after.
void WriteStandardOutput(std::string_view text) {
  ::signal(SIGPIPE, SIG_IGN);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace orvanta
