// A board that runs under DOSBox or dosemu on Linux keeps its files in a
// host folder, its names in whatever case the copy gave them, and its
// KELVARO.CFG names them as DOS does, through a drive letter. Run beside a
// link "C:" to the emulator's drive folder, the program finds every folder
// and file, and writes the new bulletin in the place of the old one, which
// a DOS program inside the emulator then finds as the only one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOldPlain = "the old bulletin\r\n";
constexpr const char* kOldColour = "\x1B[0;31mthe old bulletin\r\n";

// The sample board on the emulator's drive C (the folder "drive") as a copy
// in lower case leaves it, an old bulletin included; the board's folder
// holds KELVARO.CFG with the board's own DOS paths and the link "C:".
class DosBoard {
 public:
  DosBoard() {
    LayOutSample(dir_);
    const fs::path root = dir_.path();
    fs::create_directories(root / "drive/sf");
    fs::rename(root / "WORK", root / "drive/sf/work");
    fs::rename(root / "drive/sf/work/SFUSERS.DAT", root / "drive/sf/work/sfusers.dat");
    fs::rename(root / "drive/sf/work/CALLERS.LOG", root / "drive/sf/work/callers.log");
    fs::rename(root / "DISPLAY", root / "drive/sf/display");
    dir_.Write("drive/sf/display/bullet1.bbs", kOldPlain);
    dir_.Write("drive/sf/display/bullet1.clr", kOldColour);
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

// What DOS itself finds: DOSBox, headless (SDL's dummy video driver, no
// sound), mounts the drive folder as C:, types the bulletin and lists the
// display folder into files on a drive D: of the test's own.
TEST(DosBoard, DosBoxTypesTheNewBulletinAndListsOneOfEachFile) {
  if (Shell("command -v dosbox").empty()) GTEST_SKIP() << "no dosbox here (Debian's dosbox package runs this test)";
  DosBoard board;
  if (const std::string lacks = board.Lacks(); !lacks.empty()) GTEST_SKIP() << lacks;
  const ProgramResult result = RunProgram(board.dir().path());
  ASSERT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << result.output;

  const TempDir& dir = board.dir();
  const std::string emulator = dir.path() + "/dosbox";
  dir.MakeDirectory("dosbox/home");
  dir.MakeDirectory("dosbox/out");
  dir.Write("dosbox/dosbox.conf",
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
            "MOUNT C \"" + dir.path() + "/drive\"\n"
            "MOUNT D \"" + emulator + "/out\"\n"
            "TYPE C:\\SF\\DISPLAY\\BULLET1.BBS > D:\\TYPE.TXT\n"
            "DIR C:\\SF\\DISPLAY > D:\\DIR.TXT\n"
            "EXIT\n");
  // Its own home and configuration, so that nothing of the machine's is
  // read or written; bounded in time should it hang.
  const std::string status =
      Shell("cd '" + emulator + "' && HOME='" + emulator + "/home' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
            "timeout 60 dosbox -conf dosbox.conf -exit >dosbox.log 2>&1; echo $?");
  ASSERT_EQ(status, "0\n") << dir.Read("dosbox/dosbox.log");

  const std::string typed = dir.Read("dosbox/out/TYPE.TXT");
  const std::string plain = dir.Read("drive/sf/display/bullet1.bbs");
  EXPECT_NE(plain.find("USER STATISTICS for Velmor BBS"), std::string::npos) << "the old bulletin stayed";
  EXPECT_TRUE(typed == plain) << "TYPE shows " << typed.size() << " bytes, the new bulletin has " << plain.size()
                              << "; TYPE begins: " << typed.substr(0, 80);
  const std::string listing = dir.Read("dosbox/out/DIR.TXT");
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

}  // namespace
}  // namespace orvanta::testing
