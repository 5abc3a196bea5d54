#include "platform/standard_output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orvanta {

// The write to a pipe whose reader has gone then fails with EPIPE instead
// of raising SIGPIPE; nothing is caught, and the process ends soon after.
void WriteStandardOutput(std::string_view text) {
  ::signal(SIGPIPE, SIG_IGN);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Unbuffered, as standard error is: straight to its descriptor.
void WriteStandardError(std::string_view text) {
  ::signal(SIGPIPE, SIG_IGN);
  while (!text.empty()) {
    const ssize_t rc = ::write(STDERR_FILENO, text.data(), text.size());
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(rc));
  }
}

}  // namespace orvanta
