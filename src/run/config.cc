#include "run/config.h"

#include <memory>

#include "platform/dos_error.h"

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

void ReadField(Console& console, TextReader& reader, Str255* field) {
  FailRunOnError(console, reader.ReadLine(field), site::kConfigRead);
}

[[noreturn]] void ReportUnopenable(Console& console, const Str255& path) {
  console.WriteLine({">  Unable to open/read ", path, "."});
  console.WriteLine("   Please check line 2 in Kelvaro.cfg.");
  AbortRun(console);
}

}  // namespace

void ReadConfig(FileSystem& files, Console& console, Config* config) {
  console.WriteLine("\xFB  Reading Kelvaro.cfg..");
  std::unique_ptr<SequentialFile> file;
  if (!files.OpenSequential(kConfigName, NameMatch::kFoldCase, &file).ok()) {
    for (std::string_view line : kHelpText) console.WriteLine(line);
    AbortRun(console);
  }
  // A small buffer: the file is four short lines.
  TextReader reader(std::move(file), 1024);
  ReadField(console, reader, &config->BbsName);
  ReadField(console, reader, &config->WorkDir);
  ReadField(console, reader, &config->DisplayBase);
  ReadField(console, reader, &config->SkipList);
  FailRunOnError(console, reader.Close(), site::kConfigClose);
}

Inputs OpenInputs(FileSystem& files, Console& console, const Config& config) {
  Inputs inputs;
  inputs.UsersPath = config.WorkDir + "SFUSERS.DAT";
  inputs.LogPath = config.WorkDir + "CALLERS.LOG";

  console.WriteLine({"\xFB  Checking ", inputs.UsersPath, ".."});
  if (!files.OpenRecords(inputs.UsersPath.str(), NameMatch::kFoldCase, &inputs.Users).ok()) {
    ReportUnopenable(console, inputs.UsersPath);
  }

  console.WriteLine({"\xFB  Checking ", inputs.LogPath, ".."});
  std::unique_ptr<SequentialFile> log;
  if (!files.OpenSequential(inputs.LogPath.str(), NameMatch::kFoldCase, &log).ok()) {
    ReportUnopenable(console, inputs.LogPath);
  }
  inputs.Log = std::make_unique<TextReader>(std::move(log));
  return inputs;
}

}  // namespace orvanta
