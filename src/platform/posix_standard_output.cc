#include "platform/standard_output.h"

#include <signal.h>
#include <unistd.h>

#include "platform/posix_write.h"

namespace orvanta {

// Straight to the descriptor, not through stdio, which gives up on a write
// that a signal cuts short and loses the rest of the line. A write to a
// pipe whose reader has gone then fails with EPIPE instead of raising
// SIGPIPE; nothing is caught, and the process ends soon after.
void WriteStandardOutput(std::string_view text) {
  ::signal(SIGPIPE, SIG_IGN);
  WriteWhole(STDOUT_FILENO, text);
}

// Unbuffered, as standard error is.
void WriteStandardError(std::string_view text) {
  ::signal(SIGPIPE, SIG_IGN);
  WriteWhole(STDERR_FILENO, text);
}

}  // namespace orvanta
