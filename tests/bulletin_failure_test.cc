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

constexpr const char* kOldPlain = "the previous bulletin, plain\r\n";
constexpr const char* kOldColour = "\x1B[1;33mthe previous bulletin, in colour\r\n";

void WritePreviousPair(const TempDir& dir) {
  dir.Write("DISPLAY/BULLET1.BBS", kOldPlain);
  dir.Write("DISPLAY/BULLET1.CLR", kOldColour);
}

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
  std::string runner;
  if (const std::string why = RunnerThatObeysPermissions(dir, &runner); !why.empty()) GTEST_SKIP() << why;
  const fs::path display = fs::path(dir.path()) / "DISPLAY";
  fs::permissions(display, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const ProgramResult result = RunProgram(dir.path(), "", runner);
  fs::permissions(display, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(result.status, 5) << result.output;
  EXPECT_TRUE(Contains(result.output, "Runtime error 005 at 0004:003B.")) << result.output;
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain);
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.CLR"), kOldColour);
  EXPECT_TRUE(DisplayLeftovers(dir).empty());
}

// For a run whose colour temporary is a named pipe, on which it waits once
// it has begun the bulletin: sends `signal` when the plain temporary is
// there, then reads the pipe, so that the run can go on, and gives what it
// read. A run that never gets there is killed instead (a failure), so that
// the test ends rather than waits on a pipe that no run will write.
std::string StopWhileWriting(const TempDir& dir, const std::string& pipe, const RunningProgram& run, int signal) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!dir.Exists("DISPLAY/BULLET1.BB$")) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "the run never began writing the bulletin";
      run.Kill();
      return "";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.Signal(signal);
  return DrainNamedPipe(pipe);
}

// The colour temporary is a named pipe, so the run waits, with the plain
// temporary created, until the test opens it: the break comes at a known
// point in the middle of the bulletin. (A pipe cannot be synced, so this run
// could not have completed its pair anyway; that the break itself stops the
// pair from moving in is shown by the display pair's own test.)
TEST(BulletinFailure, ABreakWhileTheBulletinIsWrittenKeepsThePreviousPair) {
  if (const std::string why = LacksPosixSignals(); !why.empty()) GTEST_SKIP() << "needs " << why;
  TempDir dir;
  LayOutSample(dir);
  WritePreviousPair(dir);
  const std::string pipe = dir.path() + "/DISPLAY/BULLET1.CL$";
  ASSERT_TRUE(MakeNamedPipe(pipe));

  RunningProgram run(dir.path(), RunningProgram::Output::kPipe);
  std::string received;
  std::thread breaker([&] { received = StopWhileWriting(dir, pipe, run, SIGINT); });
  const ProgramResult result = run.Wait();
  breaker.join();

  EXPECT_EQ(result.status, 255) << result.output;
  EXPECT_TRUE(Contains(result.output, kCheck + "  Creating new display files..\n^C")) << result.output;
  EXPECT_TRUE(Contains(received, "USER STATISTICS for Velmor BBS")) << "the bulletin was being written";
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain);
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.CLR"), kOldColour);
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// SIGTERM (a cron timeout, a shutdown), SIGHUP (a closed session) and
// SIGQUIT in the middle of the bulletin end the run as a keyboard break
// does, without its echo: the previous pair stays, nothing is left, the
// final screen is shown (with the terminal's colours given back), and the
// program then ends by the signal itself.
TEST(BulletinFailure, AStopSignalEndsTheRunAsABreakDoesThenEndsTheProgram) {
  if (const std::string why = LacksPosixSignals(); !why.empty()) GTEST_SKIP() << "needs " << why;
  using Output = RunningProgram::Output;
  for (const int signal : StopSignals()) {
    for (const Output output : {Output::kPipe, Output::kTerminal}) {
      const std::string name = SignalName(signal) + (output == Output::kPipe ? ", pipe" : ", terminal");
      TempDir dir;
      LayOutSample(dir);
      WritePreviousPair(dir);
      // As in the break test above: the run waits on the colour temporary.
      const std::string pipe = dir.path() + "/DISPLAY/BULLET1.CL$";
      ASSERT_TRUE(MakeNamedPipe(pipe));
      RunningProgram run(dir.path(), output);
      std::thread stopper([&] { StopWhileWriting(dir, pipe, run, signal); });
      const ProgramResult result = run.Wait();
      stopper.join();

      EXPECT_EQ(result.signal, signal) << name << "\n" << result.output;
      EXPECT_FALSE(Contains(result.output, "^C")) << name;
      if (output == Output::kTerminal) {
        // The terminal's own colours back, and the cursor below row 12, the
        // lowest written, on the terminal's row 13 (a line feed is CR LF there).
        EXPECT_TRUE(EndsWith(result.output, "\x1b[0m\x1b[12;1H\r\r\n")) << name << ": not left below the screen";
      } else {
        EXPECT_TRUE(EndsWith(result.output, kCheck + "  Creating new display files..\n")) << name << "\n"
                                                                                          << result.output;
      }
      EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain) << name;
      EXPECT_EQ(dir.Read("DISPLAY/BULLET1.CLR"), kOldColour) << name;
      EXPECT_TRUE(DisplayLeftovers(dir).empty()) << name << ": " << DisplayLeftovers(dir).front();
    }
  }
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
