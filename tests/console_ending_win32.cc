// A program for the tests of the Windows console: makes the host platform
// on the console it is given, as a run does, and ends as it is told,
// without the platform's destructor: by exit, abort, an exception that no
// one catches, or a crash; with no word, by the usual end.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/platform.h"

int main(int argc, char** argv) {
  // A crash ends the process without a window that waits for a click.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  const auto platform = orvanta::NewHostPlatform();
  const char* how = argc > 1 ? argv[1] : "";
  if (std::strcmp(how, "exit") == 0) std::exit(3);
  if (std::strcmp(how, "abort") == 0) std::abort();
  if (std::strcmp(how, "terminate") == 0) std::terminate();
  if (std::strcmp(how, "crash") == 0) ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return 0;
}
