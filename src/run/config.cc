#include "run/config.h"

#include <memory>
#include <string>

#include "platform/cp437.h"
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

// A line feed read into a field is one that no carriage return came
// before: the file was saved with another system's line ends, and its
// first line has run on into the others.
bool HasBareLineFeed(const Config& config) {
  for (const Str255* field : {&config.BbsName, &config.WorkDir, &config.DisplayBase, &config.SkipList}) {
    if (field->view().find('\n') != std::string_view::npos) return true;
  }
  return false;
}

// Whether the file names run straight into the last folder of `WorkDir`:
// it is not empty and does not end in a separator (or a drive's colon).
bool LacksSeparator(const Str255& work_dir) {
  return !work_dir.empty() && work_dir.view().find_last_of("\\/:") != work_dir.size() - 1;
}

// `WorkDir` and `name`, or why they cannot be opened: a path that does not
// fit in a kept string would, cut, name another file. It was never found on
// disk, so it is named as the screen shows the configuration's text.
FileStatus CheckFits(const Str255& work_dir, std::string_view name) {
  if (work_dir.size() + name.size() <= Str255::kCapacity) return dos::kOk;
  const std::string path = std::string(work_dir.view()) + std::string(name);
  const Str255 longest = Decimal(static_cast<std::int64_t>(Str255::kCapacity - name.size()));
  return FileStatus(dos::kPathNotFound, 0, Cp437ToUtf8(path),
                    "the path has " + std::string(Decimal(static_cast<std::int64_t>(path.size())).view()) +
                        " characters, and only 255 fit",
                    "line 2 of KELVARO.CFG may have " + std::string(longest.view()) + " characters at most");
}

[[noreturn]] void ReportUnopenable(Console& console, const Config& config, const Str255& path,
                                   const FileStatus& err) {
  console.TellFailure("cannot open", err);
  if (LacksSeparator(config.WorkDir)) {
    // The line's text as the screen shows it.
    console.Tell({"line 2 of KELVARO.CFG, ", Cp437ToUtf8(config.WorkDir.view()), ", needs a \\ at its end"});
  }
  console.WriteLine({">  Unable to open/read ", path, "."});
  console.WriteLine("   Please check line 2 in Kelvaro.cfg.");
  AbortRun(console);
}

}  // namespace

void ReadConfig(FileSystem& files, Console& console, Config* config) {
  console.WriteLine("\xFB  Reading Kelvaro.cfg..");
  std::unique_ptr<SequentialFile> file;
  if (const FileStatus err = files.OpenSequential(kConfigName, NameMatch::kFoldCase, &file); !err.ok()) {
    console.TellFailure("cannot open", err);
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
  if (HasBareLineFeed(*config)) console.Tell({"KELVARO.CFG has LF line ends; it needs CR LF"});
}

Inputs OpenInputs(FileSystem& files, Console& console, const Config& config) {
  Inputs inputs;
  inputs.UsersPath = config.WorkDir + "SFUSERS.DAT";
  inputs.LogPath = config.WorkDir + "CALLERS.LOG";

  console.WriteLine({"\xFB  Checking ", inputs.UsersPath, ".."});
  FileStatus err = CheckFits(config.WorkDir, "SFUSERS.DAT");
  if (err.ok()) err = files.OpenRecords(inputs.UsersPath.str(), NameMatch::kFoldCase, &inputs.Users);
  if (!err.ok()) ReportUnopenable(console, config, inputs.UsersPath, err);

  console.WriteLine({"\xFB  Checking ", inputs.LogPath, ".."});
  std::unique_ptr<SequentialFile> log;
  err = CheckFits(config.WorkDir, "CALLERS.LOG");
  if (err.ok()) err = files.OpenSequential(inputs.LogPath.str(), NameMatch::kFoldCase, &log);
  if (!err.ok()) ReportUnopenable(console, config, inputs.LogPath, err);
  inputs.Log = std::make_unique<TextReader>(std::move(log));
  return inputs;
}

}  // namespace orvanta
