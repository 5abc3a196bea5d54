#include "run/config.h"

#include <memory>

#include "platform/dos_error.h"
#include "run/run_state.h"

namespace orvanta {
namespace {

constexpr const char* kConfigName = "KELVARO.CFG";

constexpr std::string_view kHelpText[] = {
    ">  Unable to open/read Kelvaro.cfg. Structure should be:",
    "     Line 1: Name of your BBS         E:  Velmor BBS",
    "     Line 2: Drive\\Work directory\\    E:  C:\\SF\\WORK\\",
    "     Line 3: Display files            E:  C:\\SF\\DISPLAY\\BULLET1",
    "     Line 4: Users # to be skipped    E:  #1 #26 #103",
};

void ReadField(RunState& state, TextReader& reader, Str255* field) {
  if (int err = reader.ReadLine(field); err != dos::kOk) FailRun(state.console, err, site::kConfigRead);
}

[[noreturn]] void ReportUnopenable(RunState& state, const Str255& path) {
  state.console.WriteLine({">  Unable to open/read ", path, "."});
  state.console.WriteLine("   Please check line 2 in Kelvaro.cfg.");
  AbortRun(state.console);
}

}  // namespace

void ReadConfig(RunState& state) {
  Console& console = state.console;
  console.WriteLine("\xFB  Reading Kelvaro.cfg..");
  std::unique_ptr<SequentialFile> file;
  if (state.platform.Files().OpenSequential(kConfigName, NameMatch::kFoldCase, &file) != dos::kOk) {
    for (std::string_view line : kHelpText) console.WriteLine(line);
    AbortRun(console);
  }
  // A small buffer: the file is four short lines.
  TextReader reader(std::move(file), 1024);
  Config& config = state.config;
  ReadField(state, reader, &config.BbsName);
  ReadField(state, reader, &config.WorkDir);
  ReadField(state, reader, &config.DisplayBase);
  ReadField(state, reader, &config.SkipList);
  if (int err = reader.Close(); err != dos::kOk) FailRun(console, err, site::kConfigClose);
}

void OpenInputs(RunState& state) {
  state.UsersPath = state.config.WorkDir + "SFUSERS.DAT";
  state.LogPath = state.config.WorkDir + "CALLERS.LOG";
  FileSystem& files = state.platform.Files();

  state.console.WriteLine({"\xFB  Checking ", state.UsersPath, ".."});
  if (files.OpenRecords(state.UsersPath.str(), NameMatch::kFoldCase, &state.users_file) != dos::kOk) {
    ReportUnopenable(state, state.UsersPath);
  }

  state.console.WriteLine({"\xFB  Checking ", state.LogPath, ".."});
  std::unique_ptr<SequentialFile> log;
  if (files.OpenSequential(state.LogPath.str(), NameMatch::kFoldCase, &log) != dos::kOk) {
    ReportUnopenable(state, state.LogPath);
  }
  state.callers_log = std::make_unique<TextReader>(std::move(log));
}

}  // namespace orvanta
