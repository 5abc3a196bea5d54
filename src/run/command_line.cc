#include "run/command_line.h"

#include <string_view>

#include "build/version.h"

namespace orvanta {

CommandRequest RequestOf(int argc, const char* const* argv) {
  CommandRequest request = CommandRequest::kRun;
  // Starts at 1 because argv[0] is the program's own name; with argc 0 or 1 the loop is skipped
  // and the answer is kRun.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // The match is exact and case-sensitive, so "-H" is passed over like a node number and the job
    // runs.
    if (argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?") {
      return CommandRequest::kUsage;
    }
    // Noted but not returned yet, so that a later help request still wins: "-V --help" gives
    // kUsage.
    if (argument == "--version" || argument == "-V") request = CommandRequest::kVersion;
  }
  return request;
}

namespace {

// Where the manual is on each system: the page on Linux, the zip's text
// and web page beside the program on Windows.
#if defined(_WIN32)
constexpr const char* kMoreInTheManual = "More in README.txt beside orvanta.exe (the same as orvanta.html).\n";
#else
constexpr const char* kMoreInTheManual = "More in the manual: man orvanta.\n";
#endif

}  // namespace

// Plain ASCII, so that it reads the same on any console and code page.
std::string UsageText() {
  return "Usage: orvanta\n"
         "\n"
         "Writes the statistics bulletin of a dial-up BBS from its user file\n"
         "SFUSERS.DAT and its callers log CALLERS.LOG: a plain code page 437 .BBS\n"
         "file and an ANSI-coloured .CLR twin, while a progress screen shows the run.\n"
         "\n"
         "Run it in the BBS's folder, the one that holds KELVARO.CFG. It takes no\n"
         "arguments: it answers these two requests and ignores any other.\n"
         "  -h, --help, -?, /?   show this text and do nothing else\n"
         "  -V, --version        show the version and do nothing else\n"
         "\n"
         "KELVARO.CFG has four lines, DOS text (each line ends with CR LF):\n"
         "  1  the BBS's name                             Velmor BBS\n"
         "  2  the folder of SFUSERS.DAT and CALLERS.LOG  WORK\\\n"
         "  3  the bulletin's path without extension      DISPLAY\\BULLET1\n"
         "  4  user records to leave out                  #1 #26 #103\n"
         "\n" +
         std::string(kMoreInTheManual);
}

std::string VersionLine() {
  return std::string(kProgramVersion) + " " + std::string(kMakerNotice) + "\n";
}

}  // namespace orvanta
