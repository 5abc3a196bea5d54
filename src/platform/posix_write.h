#ifndef ORVANTA_PLATFORM_POSIX_WRITE_H_
#define ORVANTA_PLATFORM_POSIX_WRITE_H_

#include <string_view>

namespace orvanta {

/// Writes all of `bytes` to `fd`, going on from where a write stopped when
/// a signal cuts it short or it takes only a part; true when all went.
/// False when the descriptor fails (a reader that has gone, a closed
/// terminal) or, once a keyboard break or a stop signal has come, when it
/// takes nothing for a second: an output that nobody reads must not hold a
/// run that is to end. Before that the wait has no limit, as a reader that
/// is merely slow (a pager) deserves.
bool WriteWhole(int fd, std::string_view bytes);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_POSIX_WRITE_H_
