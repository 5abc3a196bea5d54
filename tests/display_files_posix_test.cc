// Runs of the built program in a display folder that other accounts may
// write, as on a board whose nodes run under users of their own: nothing
// that such an account leaves where the run writes is written through.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

// Runs the program in `dir`, killing it should it not end within a minute
// (a run that opened a pipe would wait on it for ever).
ProgramResult RunWithin(const TempDir& dir) {
  RunningProgram run(dir.path(), RunningProgram::Output::kPipe);
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!ended.wait_for(lock, std::chrono::minutes(1), [&] { return done; })) run.Kill();
  });
  const ProgramResult result = run.Wait();
  {
    const std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  ended.notify_one();
  guard.join();
  return result;
}

// A link (to a file of another's, or to a name where none is yet) or a pipe
// in the place of a temporary or the backup is removed and the run writes
// its own file; the target that is itself a link is replaced by the new
// file, the link and not what it names, as a rename does.
TEST(DisplayFiles, NothingLeftWhereTheRunWritesIsWrittenThrough) {
  const char* const places[] = {"BULLET1.BB$", "BULLET1.CL$", "BULLET1.BK$", "BULLET1.BBS", "BULLET1.CLR"};
  const struct {
    const char* name;
    std::function<void(const TempDir&, const std::string&)> put;
  } kinds[] = {
      {"a link to a file",
       [](const TempDir& d, const std::string& at) {
         d.Write("elsewhere", "another's file");
         fs::create_symlink(fs::path(d.path()) / "elsewhere", at);
       }},
      {"a link to nothing",
       [](const TempDir& d, const std::string& at) { fs::create_symlink(fs::path(d.path()) / "elsewhere", at); }},
      {"a named pipe", [](const TempDir&, const std::string& at) { ASSERT_TRUE(MakeNamedPipe(at)); }},
  };
  for (const char* place : places) {
    for (const auto& kind : kinds) {
      const std::string name = std::string(kind.name) + " as " + place;
      TempDir dir;
      LayOutSample(dir);
      const std::string at = dir.path() + "/DISPLAY/" + place;
      for (const auto& [file, contents] : {std::pair{"BULLET1.BBS", kOldPlain}, {"BULLET1.CLR", kOldColour}}) {
        if (file != std::string(place)) dir.Write(std::string("DISPLAY/") + file, contents);
      }
      kind.put(dir, at);
      const bool had_elsewhere = dir.Exists("elsewhere");

      const ProgramResult result = RunWithin(dir);
      EXPECT_EQ(result.status, 0) << name << "\n" << result.output;
      for (const char* target : {"DISPLAY/BULLET1.BBS", "DISPLAY/BULLET1.CLR"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(dir.path()) / target))) << name << ": " << target;
        EXPECT_NE(dir.Read(target).find("USER STATISTICS for Velmor BBS"), std::string::npos) << name << ": " << target;
      }
      EXPECT_EQ(dir.Exists("elsewhere"), had_elsewhere) << name << ": made through the link";
      if (had_elsewhere) {
        EXPECT_EQ(dir.Read("elsewhere"), "another's file") << name << ": written through";
      }
      EXPECT_TRUE(DisplayLeftovers(dir).empty()) << name << ": " << DisplayLeftovers(dir).front();
    }
  }
}

mode_t ModeOf(const TempDir& dir, const std::string& relative) {
  struct stat st {};
  return ::stat((dir.path() + "/" + relative).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A run under a cron job's umask 077 leaves the pair as readable as it
// found it: each file with the mode (and, where the run may set it, as
// root may, the group) of the one it replaced. A first run takes the
// umask.
TEST(DisplayFiles, ThePairKeepsThePermissionsOfThePairItReplaces) {
  if (const std::string why = LacksPosixShell(); !why.empty()) GTEST_SKIP() << "needs " << why;
  const bool root = ::geteuid() == 0;
  {
    TempDir dir;
    LayOutSample(dir);
    WritePreviousPair(dir);
    ::chmod((dir.path() + "/DISPLAY/BULLET1.BBS").c_str(), 0640);
    ::chmod((dir.path() + "/DISPLAY/BULLET1.CLR").c_str(), 0604);
    if (root) {
      ASSERT_EQ(::chown((dir.path() + "/DISPLAY/BULLET1.BBS").c_str(), static_cast<uid_t>(-1), 65534), 0);
    }
    const ProgramResult result = RunProgram(dir.path(), "umask 077;");
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain);
    EXPECT_EQ(ModeOf(dir, "DISPLAY/BULLET1.BBS"), 0640u);
    EXPECT_EQ(ModeOf(dir, "DISPLAY/BULLET1.CLR"), 0604u);
    struct stat plain {};
    ASSERT_EQ(::stat((dir.path() + "/DISPLAY/BULLET1.BBS").c_str(), &plain), 0);
    if (root) {
      EXPECT_EQ(plain.st_gid, 65534u) << "the group was not kept";
    }
  }
  TempDir first;
  LayOutSample(first);
  const ProgramResult result = RunProgram(first.path(), "umask 077;");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(ModeOf(first, "DISPLAY/BULLET1.BBS"), 0600u) << "a first run takes the umask";
  EXPECT_EQ(ModeOf(first, "DISPLAY/BULLET1.CLR"), 0600u) << "a first run takes the umask";
}

}  // namespace
}  // namespace orvanta::testing
