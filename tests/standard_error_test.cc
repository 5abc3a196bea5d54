// Runs of the built program that do not complete: each tells the sysop on
// standard error what failed, with the file and the system's own words,
// while the screen on standard output and the exit status stay those of
// the format. A run that completes writes nothing there.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines as the program ends them.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "orvanta: " + line + kErrorLineEnd;
  return text;
}

std::string Config(const std::string& work_dir, const std::string& display_base = "DISPLAY\\BULLET1") {
  return "Velmor BBS\r\n" + work_dir + "\r\n" + display_base + "\r\n#1\r\n";
}

// Win32 error codes, which the test cannot take from <windows.h> on POSIX.
constexpr int kWin32FileNotFound = 2;
constexpr int kWin32PathNotFound = 3;

TEST(StandardError, EachEndingThatIsNotACompleteRunTellsWhatFailed) {
  const std::string long_work = std::string(249, 'W') + "\\";  // 261 characters with "SFUSERS.DAT"
  const struct Case {
    const char* name;
    std::function<void(const TempDir&)> setup;
    int status;
    std::string screen;  // a part of standard output
    std::function<std::vector<std::string>()> lines;
  } cases[] = {
      {"missing display folder",
       [](const TempDir& d) { d.Write("KELVARO.CFG", Config("WORK\\", "NOWHERE\\BULLET1")); }, 3,
       "Runtime error 003 at 0004:003B.",
       [] {
         return std::vector<std::string>{"cannot lock " + AsFound("NOWHERE\\BULLET1.LK$") + ": " +
                                         SystemMessage(ENOENT, kWin32PathNotFound)};
       }},
      {"configuration with LF line ends",
       [](const TempDir& d) { d.Write("KELVARO.CFG", "Velmor BBS\nWORK\\\nDISPLAY\\BULLET1\n#1\n"); }, 0,
       ">  Unable to open/read SFUSERS.DAT.",
       [] {
         return std::vector<std::string>{"KELVARO.CFG has LF line ends; it needs CR LF",
                                         "cannot open SFUSERS.DAT: " + SystemMessage(ENOENT, kWin32FileNotFound)};
       }},
      {"work folder without its separator", [](const TempDir& d) { d.Write("KELVARO.CFG", Config("WORK")); }, 0,
       ">  Unable to open/read WORKSFUSERS.DAT.",
       [] {
         return std::vector<std::string>{
             "cannot open WORKSFUSERS.DAT: " + SystemMessage(ENOENT, kWin32FileNotFound),
             "line 2 of KELVARO.CFG, WORK, needs a \\ at its end"};
       }},
      {"user file that ends inside a record",
       [](const TempDir& d) { d.Write("WORK/SFUSERS.DAT", d.Read("WORK/SFUSERS.DAT") + "a part of a record"); }, 100,
       "error 100 at 0002:00B4.",  // behind the counter, wrapped
       [] {
         return std::vector<std::string>{"cannot read " + AsFound("WORK\\SFUSERS.DAT") +
                                         ": the file ends inside a record: its size is no multiple of 315 bytes"};
       }},
      // Cut to 255 characters, the paths would name files that are there.
      {"paths that do not fit",
       [&](const TempDir& d) {
         d.Write("KELVARO.CFG", Config(long_work));
         std::error_code ignored;  // a system whose paths are shorter makes neither
         const fs::path folder = fs::path(d.path()) / std::string(249, 'W');
         fs::create_directory(folder, ignored);
         fs::copy_file(fs::path(d.path()) / "WORK" / "SFUSERS.DAT", folder / "SFUSE", ignored);
         fs::copy_file(fs::path(d.path()) / "WORK" / "CALLERS.LOG", folder / "CALLE", ignored);
       },
       // The cut path, wrapped on the screen.
       0, "W\\SFUSE." + std::string(kScreenLineEnd) + "   Please check line 2 in Kelvaro.cfg.",
       [&] {
         return std::vector<std::string>{
             "cannot open " + long_work + "SFUSERS.DAT: the path has 261 characters, and only 255 fit",
             "line 2 of KELVARO.CFG may have 244 characters at most"};
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    LayOutSample(dir);
    WritePreviousPair(dir);
    c.setup(dir);
    const ProgramResult result = RunProgram(dir.path());
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output;
    EXPECT_TRUE(Contains(result.output, c.screen)) << c.name << "\n" << result.output;
    EXPECT_EQ(result.error, Lines(c.lines())) << c.name;
    EXPECT_FALSE(Contains(result.output, "orvanta: ")) << c.name << ": the screen holds a line of standard error";
    EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain) << c.name;
  }
}

TEST(StandardError, ACompleteRunWritesNothingThere) {
  TempDir dir;
  LayOutSample(dir);
  const ProgramResult result = RunProgram(dir.path());
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(Contains(result.output, ">  Everything ready! Have a nice day!")) << result.output;
  EXPECT_EQ(result.error, "");
}

// A folder that the run's account may not write: the lock file is the
// first thing the run makes there, and once an earlier run has left it,
// the plain file's temporary.
TEST(StandardError, AFolderThatMayNotBeWrittenIsNamedWithTheSystemsReason) {
  const struct {
    const char* name;
    bool earlier_run;
    std::string line;
  } cases[] = {
      {"first run", false, "cannot lock DISPLAY/BULLET1.LK$: " + SystemMessage(EACCES, 5)},
      {"after an earlier run", true, "cannot create DISPLAY/BULLET1.BB$: " + SystemMessage(EACCES, 5)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LayOutSample(dir);
    if (c.earlier_run) {
      ASSERT_EQ(RunProgram(dir.path()).status, 0) << c.name;
    }
    std::string skipped;
    const ProgramResult result = RunWithFolderUnwritable(dir, "DISPLAY", &skipped);
    if (!skipped.empty()) GTEST_SKIP() << skipped;
    EXPECT_EQ(result.status, 5) << c.name << "\n" << result.output;
    EXPECT_TRUE(Contains(result.output, "Runtime error 005 at 0004:003B.")) << c.name << "\n" << result.output;
    EXPECT_EQ(result.error, Lines({c.line})) << c.name;
  }
}

// POSIX alone: on Windows a drive letter is a drive, and a write past a
// file size limit needs a shell's ulimit.
TEST(StandardError, ADriveWithoutItsFolderAndAFullDiskAreNamed) {
  if (const std::string why = LacksPosixShell(); !why.empty()) GTEST_SKIP() << "needs " << why;
  const struct {
    const char* name;
    std::string config;
    const char* shell_prefix;
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      {"drive letter with no folder for it", Config("C:\\SF\\WORK\\"), "", 0,
       {"cannot open C:/SF/WORK/SFUSERS.DAT: " + SystemMessage(ENOENT, 0),
        "no folder or link C: in the current folder stands for the drive C:"}},
      // The colour file reaches the limit first.
      {"full disk", Config("WORK\\"), "ulimit -f 4;", 101,
       {"cannot write DISPLAY/BULLET1.CL$: " + SystemMessage(EFBIG, 0)}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LayOutSample(dir);
    dir.Write("KELVARO.CFG", c.config);
    const ProgramResult result = RunProgram(dir.path(), c.shell_prefix);
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output;
    EXPECT_EQ(result.error, Lines(c.lines)) << c.name;
  }
}

}  // namespace
}  // namespace orvanta::testing
