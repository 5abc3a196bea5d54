#ifndef ORVANTA_RUN_COMMAND_LINE_H_
#define ORVANTA_RUN_COMMAND_LINE_H_

#include <string>

namespace orvanta {

/// What the command line asks of the program. The run itself takes no
/// arguments, and a board's event line may pass some (a node number, say),
/// so anything but a request for help or the version runs the job.
enum class CommandRequest { kRun, kUsage, kVersion };

/// The request of `argv`'s arguments: kUsage when any is --help, -h, -?
/// or /?, else kVersion when any is --version or -V, else kRun.
CommandRequest RequestOf(int argc, const char* const* argv);

/// The short usage text, ending in a line end.
std::string UsageText();
/// The banner's version and maker's notice as one line, with its end.
std::string VersionLine();

}  // namespace orvanta

#endif  // ORVANTA_RUN_COMMAND_LINE_H_
