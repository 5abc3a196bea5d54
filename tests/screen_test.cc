// The final screen that the program prints when its output is not a
// terminal, for whole runs of the built program in a temporary folder.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "build/version.h"
#include "platform/cp437.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

void RemoveFile(const TempDir& dir, const std::string& relative) { fs::remove(fs::path(dir.path()) / relative); }

const std::string kBanner = "       " + std::string(kProgramVersion) + " (c) 2026 The ORVANTA Developers";
const char* const kConfig = "Velmor BBS\r\nWORK\\\r\nDISPLAY\\BULLET1\r\n#1 #26 #103\r\n";

// Code page 437 rows as the program prints them: UTF-8, one a line.
std::string Printed(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += Cp437ToUtf8(row) + kScreenLineEnd;
  return out;
}

// `left` padded to column 49, then a counter at column 50.
std::string WithCounter(const std::string& left, const std::string& counter) {
  return left + std::string(49 - left.size(), ' ') + counter;
}

const std::vector<std::string> kHead = {kBanner, "", "", ">  Memory left N.", "\xFB  Reading Kelvaro.cfg.."};

std::vector<std::string> HeadThen(const std::vector<std::string>& rows) {
  std::vector<std::string> all = kHead;
  all.insert(all.end(), rows.begin(), rows.end());
  return all;
}

// The sample BBS's inputs, empty: no record and no call, so no counter.
void LayOutEmptyBbs(const TempDir& dir) {
  dir.Write("KELVARO.CFG", kConfig);
  dir.Write("WORK/SFUSERS.DAT", "");
  dir.Write("WORK/CALLERS.LOG", "");
  dir.MakeDirectory("DISPLAY");
}

const std::vector<std::string> kCompleteWithoutCounters = HeadThen({
    "\xFB  Checking WORK\\SFUSERS.DAT..",
    "\xFB  Checking WORK\\CALLERS.LOG..",
    "\xFB  Processing WORK\\SFUSERS.DAT..",
    ">  Skipping records: #1 #26 #103.",
    "\xFB  Processing WORK\\CALLERS.LOG..",
    "\xFB  Deleting old display files DISPLAY\\BULLET1.CLR/BBS..",
    "\xFB  Creating new display files..",
    ">  Everything ready! Have a nice day!",
});

// The sample's 40 records (0 to 39) and 135 calls leave their last counts.
const std::vector<std::string> kSampleScreen = [] {
  std::vector<std::string> rows = kCompleteWithoutCounters;
  rows[3] = WithCounter(rows[3], " Processing record #39..");
  rows[5] = WithCounter(rows[5], " Processing call #135..");
  return rows;
}();

const std::vector<std::string> kHelp = HeadThen({
    ">  Unable to open/read Kelvaro.cfg. Structure should be:",
    "     Line 1: Name of your BBS         E:  Velmor BBS",
    "     Line 2: Drive\\Work directory\\    E:  C:\\SF\\WORK\\",
    "     Line 3: Display files            E:  C:\\SF\\DISPLAY\\BULLET1",
    "     Line 4: Users # to be skipped    E:  #1 #26 #103",
    "\xFB  Aborting..",
});

const std::vector<std::string> kUsersUnopenable = HeadThen({
    "\xFB  Checking WORK\\SFUSERS.DAT..",
    ">  Unable to open/read WORK\\SFUSERS.DAT.",
    "   Please check line 2 in Kelvaro.cfg.",
    "\xFB  Aborting..",
});

const std::vector<std::string> kLogUnopenable = HeadThen({
    "\xFB  Checking WORK\\SFUSERS.DAT..",
    "\xFB  Checking WORK\\CALLERS.LOG..",
    ">  Unable to open/read WORK\\CALLERS.LOG.",
    "   Please check line 2 in Kelvaro.cfg.",
    "\xFB  Aborting..",
});

struct ScreenCase {
  const char* name;
  void (*lay_out)(const TempDir&);
  int status;
  std::vector<std::string> rows;
};

// `obey_permissions`: the case rests on a file that may not be written, so
// the program must not run as root.
void ExpectFinalScreen(const ScreenCase& c, bool obey_permissions = false) {
  TempDir dir;
  c.lay_out(dir);
  dir.Write("DISPLAY/BULLET1.BBS", "old bulletin");
  std::string runner;
  if (obey_permissions) {
    if (const std::string why = RunnerThatObeysPermissions(dir, &runner); !why.empty()) GTEST_SKIP() << why;
  }
  const ProgramResult result = RunProgram(dir.path(), "", runner);
  EXPECT_EQ(result.status, c.status) << c.name << "\n" << result.output;
  EXPECT_EQ(MaskFreeMemory(result.output), Printed(c.rows)) << c.name;
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << c.name << ": escape sequences in plain output";
  if (c.status != 0 || c.rows.back() == "\xFB  Aborting..") {
    EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), "old bulletin") << c.name << ": the old bulletin was touched";
  } else {
    EXPECT_NE(dir.Read("DISPLAY/BULLET1.BBS"), "old bulletin") << c.name << ": no new bulletin";
  }
}

TEST(FinalScreen, CompleteRuns) {
  const ScreenCase cases[] = {
      {"sample BBS", LayOutSample, 0, kSampleScreen},
      {"empty inputs", LayOutEmptyBbs, 0, kCompleteWithoutCounters},
      {"names in lower case",
       [](const TempDir& dir) {
         dir.Write("kelvaro.cfg", kConfig);
         dir.Write("WORK/sfusers.dat", "");
         dir.Write("WORK/Callers.Log", "");
         dir.MakeDirectory("DISPLAY");
       },
       0, kCompleteWithoutCounters},
  };
  for (const ScreenCase& c : cases) ExpectFinalScreen(c);
}

TEST(FinalScreen, InputsThatCannotBeOpenedAreReported) {
  const ScreenCase cases[] = {
      {"configuration missing", [](const TempDir& dir) { dir.MakeDirectory("DISPLAY"); }, 0, kHelp},
      {"configuration is a directory",
       [](const TempDir& dir) {
         dir.MakeDirectory("KELVARO.CFG");
         dir.MakeDirectory("DISPLAY");
       },
       0, kHelp},
      {"user file missing",
       [](const TempDir& dir) {
         LayOutEmptyBbs(dir);
         RemoveFile(dir, "WORK/SFUSERS.DAT");
       },
       0, kUsersUnopenable},
      {"user file is a directory",
       [](const TempDir& dir) {
         LayOutEmptyBbs(dir);
         RemoveFile(dir, "WORK/SFUSERS.DAT");
         dir.MakeDirectory("WORK/SFUSERS.DAT");
       },
       0, kUsersUnopenable},
      {"work directory missing",
       [](const TempDir& dir) {
         dir.Write("KELVARO.CFG", kConfig);
         dir.MakeDirectory("DISPLAY");
       },
       0, kUsersUnopenable},
      {"both inputs missing",
       [](const TempDir& dir) {
         dir.Write("KELVARO.CFG", kConfig);
         dir.MakeDirectory("WORK");
         dir.MakeDirectory("DISPLAY");
       },
       0, kUsersUnopenable},
      {"callers log missing",
       [](const TempDir& dir) {
         LayOutEmptyBbs(dir);
         RemoveFile(dir, "WORK/CALLERS.LOG");
       },
       0, kLogUnopenable},
      {"callers log is a directory",
       [](const TempDir& dir) {
         LayOutEmptyBbs(dir);
         RemoveFile(dir, "WORK/CALLERS.LOG");
         dir.MakeDirectory("WORK/CALLERS.LOG");
       },
       0, kLogUnopenable},
  };
  for (const ScreenCase& c : cases) ExpectFinalScreen(c);
}

// Nothing is written to the user file, so a run under an account that may
// only read it, as a careful sysop sets up a scheduled run, completes.
TEST(FinalScreen, AReadOnlyUserFileIsRead) {
  ExpectFinalScreen({"read-only user file",
                     [](const TempDir& dir) {
                       LayOutEmptyBbs(dir);
                       fs::permissions(fs::path(dir.path()) / "WORK/SFUSERS.DAT",
                                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                     },
                     0, kCompleteWithoutCounters},
                    /*obey_permissions=*/true);
}

// Other file failures end the run at once with the runtime error at the
// cursor, wherever that is, and the failure number as the exit status.
TEST(FinalScreen, OtherFileFailuresEndWithARuntimeError) {
  const ScreenCase cases[] = {
      {"user file ends in part of a record",
       [](const TempDir& dir) {
         LayOutEmptyBbs(dir);
         dir.Write("WORK/SFUSERS.DAT", std::string(100, '\0'));
       },
       100,
       {kBanner, "", "",
        // " Processing record #0.. " ends at column 73; the message wraps at 80
        // over the line below.
        WithCounter(">  Memory left N.", " Processing record #0.. Runtime"),
        " error 100 at 0002:00B4.", "\xFB  Checking WORK\\SFUSERS.DAT..",
        "\xFB  Checking WORK\\CALLERS.LOG..", "\xFB  Processing WORK\\SFUSERS.DAT..",
        ">  Skipping records: #1 #26 #103."}},
      {"display folder missing",
       [](const TempDir& dir) {
         LayOutEmptyBbs(dir);
         dir.Write("KELVARO.CFG", "Velmor BBS\r\nWORK\\\r\nNODIR\\BULLET1\r\n#1 #26 #103\r\n");
       },
       3,
       HeadThen({
           "\xFB  Checking WORK\\SFUSERS.DAT..",
           "\xFB  Checking WORK\\CALLERS.LOG..",
           "\xFB  Processing WORK\\SFUSERS.DAT..",
           ">  Skipping records: #1 #26 #103.",
           "\xFB  Processing WORK\\CALLERS.LOG..",
           "\xFB  Deleting old display files NODIR\\BULLET1.CLR/BBS..",
           "\xFB  Creating new display files..",
           "Runtime error 003 at 0004:003B.",
       })},
  };
  for (const ScreenCase& c : cases) ExpectFinalScreen(c);
}

// A reader that has gone away (a pipe whose other end is closed) loses the
// final screen, but the run keeps its exit status.
TEST(FinalScreen, AClosedOutputKeepsTheExitStatus) {
  const struct {
    const char* name;
    void (*lay_out)(const TempDir&);
    int status;
  } cases[] = {
      {"complete", LayOutEmptyBbs, 0},
      {"configuration missing", [](const TempDir&) {}, 0},
      {"user file ends in part of a record",
       [](const TempDir& dir) {
         LayOutEmptyBbs(dir);
         dir.Write("WORK/SFUSERS.DAT", std::string(100, '\0'));
       },
       100},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.lay_out(dir);
    RunningProgram run(dir.path(), RunningProgram::Output::kClosedPipe);
    EXPECT_EQ(run.Wait().status, c.status) << c.name;
  }
}

// The configuration is a pipe, so the run waits in its read until the
// test has sent the break; the write after that read ends the run.
TEST(FinalScreen, AKeyboardBreakEndsTheRunWith255) {
  if (const std::string why = LacksPosixSignals(); !why.empty()) GTEST_SKIP() << "needs " << why;
  TempDir dir;
  LayOutEmptyBbs(dir);
  const std::string config = dir.path() + "/KELVARO.CFG";
  RemoveFile(dir, "KELVARO.CFG");
  ASSERT_TRUE(MakeNamedPipe(config));

  RunningProgram run(dir.path(), RunningProgram::Output::kPipe);
  ASSERT_TRUE(FeedNamedPipe(config, kConfig, [&] { run.Signal(SIGINT); }))
      << "the program never opened its configuration";
  const ProgramResult result = run.Wait();
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(MaskFreeMemory(result.output), Printed(HeadThen({"^C"})));
}

}  // namespace
}  // namespace orvanta::testing
