// The final screen that the program prints when its output is not a
// terminal, for whole runs of the built program in a temporary folder.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "tests/program_runner.h"

extern char** environ;

namespace orvanta::testing {
namespace {

const char* const kBanner = "       ORVANTA v2.10 (c) 2026 The ORVANTA Developers";
const char* const kConfig = "Velmor BBS\r\nWORK\\\r\nDISPLAY\\BULLET1\r\n#1 #26 #103\r\n";

// Code page 437 rows as the program prints them: UTF-8, one a line.
std::string Printed(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += Cp437ToUtf8(row) + "\n";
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
  if (obey_permissions && !RunnerThatObeysPermissions(dir, &runner)) {
    GTEST_SKIP() << "running as root, with no way to drop to an ordinary user";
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
         ::unlink((dir.path() + "/WORK/SFUSERS.DAT").c_str());
       },
       0, kUsersUnopenable},
      {"user file is a directory",
       [](const TempDir& dir) {
         LayOutEmptyBbs(dir);
         ::unlink((dir.path() + "/WORK/SFUSERS.DAT").c_str());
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
         ::unlink((dir.path() + "/WORK/CALLERS.LOG").c_str());
       },
       0, kLogUnopenable},
      {"callers log is a directory",
       [](const TempDir& dir) {
         LayOutEmptyBbs(dir);
         ::unlink((dir.path() + "/WORK/CALLERS.LOG").c_str());
         dir.MakeDirectory("WORK/CALLERS.LOG");
       },
       0, kLogUnopenable},
  };
  for (const ScreenCase& c : cases) ExpectFinalScreen(c);
}

// The user file is opened for writing as well, so a read-only one is
// reported like a missing one.
TEST(FinalScreen, AReadOnlyUserFileIsReported) {
  ExpectFinalScreen({"read-only user file",
                     [](const TempDir& dir) {
                       LayOutEmptyBbs(dir);
                       ::chmod((dir.path() + "/WORK/SFUSERS.DAT").c_str(), 0444);
                     },
                     0, kUsersUnopenable},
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

// Starts the program in `dir` with no input and `out` as its standard
// output, every signal at its default as a shell leaves it; -1 on failure.
pid_t StartProgram(const std::string& dir, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigfillset(&defaults);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const std::string command = "cd '" + dir + "' && exec '" + ProgramPath() + "'";
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char* const*>(argv), environ) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, or 128 + the signal that ended the program.
int WaitForStatus(pid_t pid) {
  int raw = 0;
  if (::waitpid(pid, &raw, 0) != pid) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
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
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);
    const pid_t pid = StartProgram(dir.path(), out[1]);
    ::close(out[1]);
    ASSERT_GT(pid, 0) << c.name;
    EXPECT_EQ(WaitForStatus(pid), c.status) << c.name;
  }
}

// The configuration is a pipe, so the run waits in its read until the
// test has sent the break; the write after that read ends the run.
TEST(FinalScreen, AKeyboardBreakEndsTheRunWith255) {
  TempDir dir;
  LayOutEmptyBbs(dir);
  const std::string config = dir.path() + "/KELVARO.CFG";
  ::unlink(config.c_str());
  ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = StartProgram(dir.path(), out[1]);
  ::close(out[1]);
  ASSERT_GT(pid, 0);

  // A writer can open the pipe only once the program has opened it to read.
  int writer = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
    writer = ::open(config.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (writer < 0) ::kill(pid, SIGKILL);
  ASSERT_GE(writer, 0) << "the program never opened its configuration";
  ::kill(pid, SIGINT);
  const std::string contents = kConfig;
  EXPECT_EQ(::write(writer, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
  ::close(writer);

  std::string output;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  EXPECT_EQ(WaitForStatus(pid), 255);
  EXPECT_EQ(MaskFreeMemory(output), Printed(HeadThen({"^C"})));
}

}  // namespace
}  // namespace orvanta::testing
