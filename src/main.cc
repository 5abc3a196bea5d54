// The orvanta program: one run over the BBS files of the current folder.
#include <string>

#include "platform/platform.h"
#include "platform/standard_output.h"
#include "run/command_line.h"
#include "run/driver.h"

namespace {

// Status 0 even where standard output takes nothing, a pipe whose reader
// has gone included: the text asked for is all there is to do.
int Print(const std::string& text) {
  orvanta::WriteStandardOutput(text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A request for help or the version is answered before the platform is
  // made: it touches no file, no lock and no screen.
  switch (orvanta::RequestOf(argc, argv)) {
    case orvanta::CommandRequest::kUsage:
      return Print(orvanta::UsageText());
    case orvanta::CommandRequest::kVersion:
      return Print(orvanta::VersionLine());
    case orvanta::CommandRequest::kRun:
      break;
  }
  auto platform = orvanta::NewHostPlatform();
  return platform->Finish(orvanta::RunOrvanta(*platform));
}
