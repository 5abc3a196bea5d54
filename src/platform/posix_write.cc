#include "platform/posix_write.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/posix_signals.h"

namespace orvanta {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting write looks whether the run is to end (a signal that
// another thread took does not cut its wait short), and how long it then
// waits on for a reader that takes nothing.
constexpr auto kLookInterval = std::chrono::milliseconds(250);
constexpr auto kWaitOnceEnding = std::chrono::seconds(1);

// Waits until `fd` takes at least a piece; false when the run is to end and
// it has taken nothing by `*give_up` (set at the first look after the end).
bool WaitUntilWritable(int fd, Clock::time_point* give_up) {
  for (;;) {
    auto wait = kLookInterval;
    if (EndAsked()) {
      const Clock::time_point now = Clock::now();
      if (*give_up == Clock::time_point{}) *give_up = now + kWaitOnceEnding;
      if (now >= *give_up) return false;
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*give_up - now));
    }
    pollfd ready{fd, POLLOUT, 0};
    const int rc = ::poll(&ready, 1, static_cast<int>(wait.count()));
    // An error or a hang-up is for the write to tell.
    if (rc > 0 || (rc < 0 && errno != EINTR)) return true;
  }
}

}  // namespace

// Pieces of PIPE_BUF at most: a pipe that poll finds writable takes one
// whole without waiting, so that the write itself never waits long.
bool WriteWhole(int fd, std::string_view bytes) {
  // Poll would wait for ever on the read end of a pipe, where a write fails.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return false;
  Clock::time_point give_up{};
  while (!bytes.empty()) {
    if (!WaitUntilWritable(fd, &give_up)) return false;
    const ssize_t rc = ::write(fd, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
    if (rc < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (rc <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(rc));
    give_up = {};  // the reader reads: it gets another second
  }
  return true;
}

}  // namespace orvanta
