// Runs of the built program in which writing the bulletin fails or is
// broken off: each ends with the failure's number and leaves the previous
// bulletin whole, with no temporary file behind.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

// The step mark as the plain screen shows it, in UTF-8.
const std::string kCheck = "\xE2\x88\x9A";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(BulletinFailure, AMissingDisplayFolderEndsWithThreeAfterBothLines) {
  TempDir dir;
  LayOutSample(dir);
  WritePreviousPair(dir);
  dir.Write("KELVARO.CFG", "Velmor BBS\r\nWORK\\\r\nNOWHERE\\BULLET1\r\n#1\r\n");
  const ProgramResult result = RunProgram(dir.path());
  EXPECT_EQ(result.status, 3) << result.output;
  EXPECT_TRUE(Contains(result.output,
                       kCheck + "  Deleting old display files NOWHERE\\BULLET1.CLR/BBS.." + kScreenLineEnd + kCheck +
                           "  Creating new display files.." + kScreenLineEnd + "Runtime error 003 at 0004:003B."))
      << result.output;
  EXPECT_FALSE(dir.Exists("NOWHERE"));
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain);
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.CLR"), kOldColour);
}

// The display folder's entries and what each file holds ("<folder>" for a
// folder), but for the lock file, which stays once made.
std::map<std::string, std::string> DisplayFolder(const TempDir& dir) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(fs::path(dir.path()) / "DISPLAY")) {
    const std::string name = entry.path().filename().string();
    if (name == "BULLET1.LK$") continue;
    entries[name] = entry.is_directory() ? "<folder>" : dir.Read("DISPLAY/" + name);
  }
  return entries;
}

TEST(BulletinFailure, AFailedWriteOrReplaceLeavesTheDisplayFolderAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> setup;
    const char* shell_prefix;
    int status;
    const char* message;
  };
  const Case cases[] = {
      // A file cannot take the place of a folder: that is found before
      // anything moves.
      {"colour file in the place of a folder",
       [](const TempDir& d) {
         d.Write("DISPLAY/BULLET1.BBS", kOldPlain);
         d.MakeDirectory("DISPLAY/BULLET1.CLR");
       },
       "", 5, "Runtime error 005 at 0004:030E."},
      {"plain file in the place of a folder",
       [](const TempDir& d) {
         d.MakeDirectory("DISPLAY/BULLET1.BBS");
         d.Write("DISPLAY/BULLET1.CLR", kOldColour);
       },
       "", 5, "Runtime error 005 at 0004:02E9."},
      {"both in the place of folders",
       [](const TempDir& d) {
         d.MakeDirectory("DISPLAY/BULLET1.BBS");
         d.MakeDirectory("DISPLAY/BULLET1.CLR");
       },
       "", 5, "Runtime error 005 at 0004:02E9."},
      {"plain temporary that may not be written",
       [](const TempDir& d) {
         WritePreviousPair(d);
         d.MakeDirectory("DISPLAY/BULLET1.BB$");
       },
       "", 5, "Runtime error 005 at 0004:003B."},
      // Never taken for a file system without locks: the run does not go on
      // without its lock.
      {"lock file in the place of a folder",
       [](const TempDir& d) {
         WritePreviousPair(d);
         d.MakeDirectory("DISPLAY/BULLET1.LK$");
       },
       "", 5, "Runtime error 005 at 0004:003B."},
      // A file size limit far below the bulletin, as a full disk; the colour
      // file reaches it first.
      {"full disk", WritePreviousPair, "ulimit -f 4;", 101, "Runtime error 101 at 0004:0147."},
  };
  for (const Case& c : cases) {
    if (*c.shell_prefix != '\0' && !LacksPosixShell().empty()) {
      std::cout << c.name << ": skipped, it needs " << LacksPosixShell() << "\n";
      continue;
    }
    TempDir dir;
    LayOutSample(dir);
    c.setup(dir);
    const auto before = DisplayFolder(dir);
    const ProgramResult result = RunProgram(dir.path(), c.shell_prefix);
    EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output;
    EXPECT_TRUE(Contains(result.output, kCheck + "  Creating new display files.." + kScreenLineEnd + c.message))
        << c.name << "\n" << result.output;
    EXPECT_EQ(DisplayFolder(dir), before) << c.name;
  }
}

TEST(BulletinFailure, AReadOnlyDisplayFolderEndsWithFive) {
  TempDir dir;
  LayOutSample(dir);
  WritePreviousPair(dir);
  std::string skipped;
  const ProgramResult result = RunWithFolderUnwritable(dir, "DISPLAY", &skipped);
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  EXPECT_EQ(result.status, 5) << result.output;
  EXPECT_TRUE(Contains(result.output, "Runtime error 005 at 0004:003B.")) << result.output;
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain);
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.CLR"), kOldColour);
  EXPECT_TRUE(DisplayLeftovers(dir).empty());
}

// The first stop signal is the cause the run ends by: a later, different
// one (a SIGTERM after the SIGHUP of a closed session, a keyboard break
// after either) changes neither the status nor the signal. The run waits
// in the read of its configuration, a named pipe, while both come.
TEST(BulletinFailure, ALaterSignalKeepsTheFirstStopSignalsStatus) {
  if (const std::string why = LacksPosixSignals(); !why.empty()) GTEST_SKIP() << "needs " << why;
  for (const int first : StopSignals()) {
    std::vector<int> laters = StopSignals();
    std::erase(laters, first);
    laters.push_back(SIGINT);
    for (const int later : laters) {
      const std::string name = SignalName(first) + ", then " + SignalName(later);
      TempDir dir;
      LayOutSample(dir);
      WritePreviousPair(dir);
      const std::string config = dir.Read("KELVARO.CFG");
      fs::remove(fs::path(dir.path()) / "KELVARO.CFG");
      ASSERT_TRUE(MakeNamedPipe(dir.path() + "/KELVARO.CFG"));
      RunningProgram run(dir.path(), RunningProgram::Output::kPipe);
      // Each signal caught before the next is sent: two that were pending
      // together would be taken lowest number first, whatever the order sent.
      const bool fed = FeedNamedPipe(dir.path() + "/KELVARO.CFG", config, [&] {
        run.Signal(first);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        run.Signal(later);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      });
      ASSERT_TRUE(fed) << name << ": the program never opened its configuration";
      const ProgramResult result = run.Wait();
      EXPECT_EQ(result.signal, first) << name << "\n" << result.output;
      EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain) << name;
      EXPECT_TRUE(DisplayLeftovers(dir).empty()) << name << ": " << DisplayLeftovers(dir).front();
    }
  }
}

TEST(BulletinFailure, ACompleteRunReplacesThePreviousPairAndLeavesNothingElse) {
  TempDir dir;
  LayOutSample(dir);
  WritePreviousPair(dir);
  const ProgramResult result = RunProgram(dir.path());
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string plain = dir.Read("DISPLAY/BULLET1.BBS");
  const std::string colour = dir.Read("DISPLAY/BULLET1.CLR");
  EXPECT_EQ(plain.rfind(" \xFA\xFA\xFA\xF6", 0), 0u);
  EXPECT_EQ(colour.rfind("\x1B[1;37;40m\x1B[1J \xFA\xFA\xFA\xF6", 0), 0u);
  EXPECT_FALSE(Contains(plain, "previous bulletin"));
  EXPECT_FALSE(Contains(colour, "previous bulletin"));
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

}  // namespace
}  // namespace orvanta::testing
