#ifndef ORVANTA_PLATFORM_POSIX_SIGNALS_H_
#define ORVANTA_PLATFORM_POSIX_SIGNALS_H_

namespace orvanta {

/// Whether a keyboard break or a stop signal has come that the run has not
/// taken yet. A call that such a signal cut short (EINTR) is then not made
/// again but fails, so that the run ends at its next look at the break: an
/// open or a read of a named pipe with no writer, or a write to an output
/// that nobody reads, would otherwise wait for ever.
bool SignalPending();

/// Whether a keyboard break or a stop signal has come in this run, taken
/// or not: the run is then to end, and an output write no longer waits
/// for ever on a reader that takes nothing.
bool EndAsked();

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_POSIX_SIGNALS_H_
