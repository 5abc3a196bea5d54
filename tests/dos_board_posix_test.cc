// A board that runs under DOSBox or dosemu on Linux keeps its files in a
// host folder, its names in whatever case the copy gave them, and its
// KELVARO.CFG names them as DOS does, through a drive letter. Run beside a
// link "C:" to the emulator's drive folder, the program finds every folder
// and file, and writes the new bulletin in the place of the old one, which
// a DOS program inside the emulator then finds as the only one. A DOSBox
// that runs while a first bulletin is made finds it by its name at once,
// and in its folder's listing after RESCAN.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOldPlain = "the old bulletin\r\n";
constexpr const char* kOldColour = "\x1B[0;31mthe old bulletin\r\n";

// The sample board on the emulator's drive C (the folder "drive") as a copy
// in lower case leaves it, an old bulletin included unless it is a first
// run; the board's folder holds KELVARO.CFG with the board's own DOS paths
// and the link "C:".
class DosBoard {
 public:
  enum class Bulletin { kOld, kNone };
  explicit DosBoard(Bulletin bulletin = Bulletin::kOld) {
    LayOutSample(dir_);
    const fs::path root = dir_.path();
    fs::create_directories(root / "drive/sf");
    fs::rename(root / "WORK", root / "drive/sf/work");
    fs::rename(root / "drive/sf/work/SFUSERS.DAT", root / "drive/sf/work/sfusers.dat");
    fs::rename(root / "drive/sf/work/CALLERS.LOG", root / "drive/sf/work/callers.log");
    fs::rename(root / "DISPLAY", root / "drive/sf/display");
    if (bulletin == Bulletin::kOld) {
      dir_.Write("drive/sf/display/bullet1.bbs", kOldPlain);
      dir_.Write("drive/sf/display/bullet1.clr", kOldColour);
    }
    fs::create_directory_symlink("drive", root / "C:");
    dir_.Write("KELVARO.CFG", "Velmor BBS\r\nC:\\SF\\WORK\\\r\nC:\\SF\\DISPLAY\\BULLET1\r\n#1 #26 #103\r\n");
  }

  const TempDir& dir() const { return dir_; }
  /// Why the board cannot stand for one copied from DOS here; empty when
  /// it can.
  std::string Lacks() const {
    if (fs::exists(fs::path(dir_.path()) / "drive/SF")) return "this file system ignores the case of names";
    return "";
  }
  /// The names in the display folder, in byte order.
  std::vector<std::string> DisplayNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(dir_.path()) / "drive/sf/display")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempDir dir_;
};

TEST(DosBoard, RunsThroughADriveLinkAndReplacesTheOldBulletinUnderItsName) {
  DosBoard board;
  if (const std::string lacks = board.Lacks(); !lacks.empty()) GTEST_SKIP() << lacks;
  const ProgramResult result = RunProgram(board.dir().path());
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << result.output;
  // The screen shows the paths as KELVARO.CFG writes them.
  EXPECT_NE(result.output.find("Processing C:\\SF\\WORK\\SFUSERS.DAT"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Deleting old display files C:\\SF\\DISPLAY\\BULLET1.CLR/BBS.."), std::string::npos)
      << result.output;

  EXPECT_EQ(board.DisplayNames(), (std::vector<std::string>{"BULLET1.LK$", "bullet1.bbs", "bullet1.clr"}));
  const std::string plain = board.dir().Read("drive/sf/display/bullet1.bbs");
  EXPECT_NE(plain.find("USER STATISTICS for Velmor BBS since 12-01-26:"), std::string::npos) << plain;
  EXPECT_NE(board.dir().Read("drive/sf/display/bullet1.clr"), kOldColour);
}

// Two names of the old bulletin that differ only in case, one file to DOS:
// the run replaces the first in byte order, leaves the other as it was
// and says so on standard error, for the sysop to keep one.
TEST(DosBoard, ABulletinUnderTwoNamesIsToldOfAndTheFirstReplaced) {
  DosBoard board;
  if (const std::string lacks = board.Lacks(); !lacks.empty()) GTEST_SKIP() << lacks;
  board.dir().Write("drive/sf/display/Bullet1.bbs", kOldPlain);
  const ProgramResult result = RunProgram(board.dir().path());
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << result.output;
  EXPECT_EQ(result.error,
            "orvanta: in C:/sf/display/, took Bullet1.bbs and left bullet1.bbs: names that differ only in case, "
            "which DOS takes for one\n");
  EXPECT_NE(board.dir().Read("drive/sf/display/Bullet1.bbs").find("USER STATISTICS"), std::string::npos);
  EXPECT_EQ(board.dir().Read("drive/sf/display/bullet1.bbs"), kOldPlain);
}

// DOSBox, headless (SDL's dummy video driver, no sound), with its own
// home and configuration in the board's folder "dosbox", so that nothing
// of the machine's is read or written: it mounts the drive folder as C:
// and a drive D: of the test's own ("dosbox/out"), and runs `commands`.
class DosBox {
 public:
  DosBox(const DosBoard& board, const std::string& commands) : dir_(board.dir()) {
    dir_.MakeDirectory("dosbox/home");
    dir_.MakeDirectory("dosbox/out");
    dir_.Write("dosbox/dosbox.conf",
               "[sdl]\nfullscreen=false\noutput=surface\n"
               "[cpu]\ncycles=max\n"
               "[mixer]\nnosound=true\n"
               "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
               "[sblaster]\nsbtype=none\noplmode=none\n"
               "[gus]\ngus=false\n"
               "[midi]\nmpu401=none\nmididevice=none\n"
               "[joystick]\njoysticktype=none\n"
               "[serial]\nserial1=disabled\nserial2=disabled\nserial3=disabled\nserial4=disabled\n"
               "[dos]\nkeyboardlayout=none\n"
               "[autoexec]\n"
               "MOUNT C \"" + dir_.path() + "/drive\"\n"
               "MOUNT D \"" + dir_.path() + "/dosbox/out\"\n" +
               commands + "EXIT\n");
  }

  /// The command that runs it to its end, bounded in time should it hang,
  /// its status on standard output.
  std::string Command() const {
    const std::string emulator = dir_.path() + "/dosbox";
    return "cd '" + emulator + "' && HOME='" + emulator + "/home' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
           "timeout 60 dosbox -conf dosbox.conf -exit >dosbox.log 2>&1; echo $?";
  }
  /// What it wrote to `name` on its drive D:.
  std::string Out(const std::string& name) const { return dir_.Read("dosbox/out/" + name); }

 private:
  const TempDir& dir_;
};

// Waits up to a minute for `relative` in `dir`.
bool WaitFor(const TempDir& dir, const std::string& relative) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!dir.Exists(relative)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// What DOS itself finds: DOSBox types the bulletin and lists the display
// folder into files on its drive D:.
TEST(DosBoard, DosBoxTypesTheNewBulletinAndListsOneOfEachFile) {
  if (Shell("command -v dosbox").empty()) GTEST_SKIP() << "no dosbox here (Debian's dosbox package runs this test)";
  DosBoard board;
  if (const std::string lacks = board.Lacks(); !lacks.empty()) GTEST_SKIP() << lacks;
  const ProgramResult result = RunProgram(board.dir().path());
  ASSERT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << result.output;

  const TempDir& dir = board.dir();
  const DosBox dosbox(board,
                      "TYPE C:\\SF\\DISPLAY\\BULLET1.BBS > D:\\TYPE.TXT\n"
                      "DIR C:\\SF\\DISPLAY > D:\\DIR.TXT\n");
  ASSERT_EQ(Shell(dosbox.Command()), "0\n") << dir.Read("dosbox/dosbox.log");

  const std::string typed = dosbox.Out("TYPE.TXT");
  const std::string plain = dir.Read("drive/sf/display/bullet1.bbs");
  EXPECT_NE(plain.find("USER STATISTICS for Velmor BBS"), std::string::npos) << "the old bulletin stayed";
  EXPECT_TRUE(typed == plain) << "TYPE shows " << typed.size() << " bytes, the new bulletin has " << plain.size()
                              << "; TYPE begins: " << typed.substr(0, 80);
  const std::string listing = dosbox.Out("DIR.TXT");
  std::vector<std::string> shown;  // name and extension of each file DIR lists
  std::size_t from = 0;
  while (from < listing.size()) {
    const std::size_t end = std::min(listing.find("\r\n", from), listing.size());
    const std::string line = listing.substr(from, end - from);
    from = end + 2;
    if (line.size() < 12 || line.find("<DIR>") != std::string::npos) continue;
    const std::string extension = line.substr(9, 3);
    if (extension == "BBS" || extension == "CLR") shown.push_back(line.substr(0, 12));
  }
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"BULLET1  BBS", "BULLET1  CLR"})) << listing;
}

// A first bulletin made while DOSBox runs, as when the host's nightly run
// comes while the board is up: DOSBox keeps its own listing of a folder it
// has looked at, so IF EXIST finds the new file only once RESCAN has
// cleared the listings of the drive; TYPE by its name finds it at once.
// DOSBox waits for the run on its drive D:, rescanning that drive alone.
TEST(DosBoard, DosBoxFindsABulletinMadeWhileItRunsAfterRescan) {
  if (Shell("command -v dosbox").empty()) GTEST_SKIP() << "no dosbox here (Debian's dosbox package runs this test)";
  DosBoard board(DosBoard::Bulletin::kNone);
  if (const std::string lacks = board.Lacks(); !lacks.empty()) GTEST_SKIP() << lacks;
  const TempDir& dir = board.dir();
  // An IF EXIST line makes its file in any case, empty when nothing is
  // found.
  const char* const found_if_exists = "IF EXIST C:\\SF\\DISPLAY\\BULLET1.BBS ECHO found> D:\\";
  const DosBox dosbox(board, std::string(found_if_exists) + "FIRST.TXT\n" +
                                 "ECHO ready> D:\\READY.TXT\n"
                                 "D:\n"
                                 ":WAIT\n"
                                 "RESCAN\n"
                                 "IF NOT EXIST D:\\RUN.TXT GOTO WAIT\n" +
                                 found_if_exists + "STALE.TXT\n" +
                                 "TYPE C:\\SF\\DISPLAY\\BULLET1.BBS > D:\\TYPE.TXT\n"
                                 "C:\n"
                                 "RESCAN\n" +
                                 found_if_exists + "RESCAN.TXT\n");
  // Its status goes to "status" whole, once it has ended.
  const std::string status = "'" + dir.path() + "/dosbox/status";
  Shell("((" + dosbox.Command() + ") >" + status + ".new' && mv " + status + ".new' " + status + "') >/dev/null 2>&1 &");
  ASSERT_TRUE(WaitFor(dir, "dosbox/out/READY.TXT")) << dir.Read("dosbox/dosbox.log");
  const ProgramResult result = RunProgram(dir.path());
  dir.Write("dosbox/out/RUN.TXT", "done\r\n");
  ASSERT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << result.output;
  ASSERT_TRUE(WaitFor(dir, "dosbox/status") && dir.Read("dosbox/status") == "0\n") << dir.Read("dosbox/dosbox.log");

  EXPECT_EQ(dosbox.Out("FIRST.TXT"), "") << "a bulletin before the first run";
  EXPECT_EQ(dosbox.Out("STALE.TXT"), "") << "IF EXIST found the new bulletin before RESCAN: the manual says it cannot";
  EXPECT_TRUE(dosbox.Out("TYPE.TXT") == dir.Read("drive/sf/display/BULLET1.BBS")) << dosbox.Out("TYPE.TXT");
  EXPECT_EQ(dosbox.Out("RESCAN.TXT"), "found\r\n");
}

}  // namespace
}  // namespace orvanta::testing
