#include "run/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "build/version.h"
#include "input/callers_log.h"
#include "input/user_file.h"
#include "output/display_pair.h"
#include "platform/dos_error.h"
#include "run/config.h"
#include "testing/fake_platform.h"
#include "testing/file_test_support.h"
#include "tools/user_source.h"

namespace orvanta {
namespace {

const std::string kBanner = "       " + std::string(kProgramVersion) + " (c) 2026 The ORVANTA Developers";

// A BBS whose inputs hold nothing: the scans find no record and no call, so
// neither counter shows and every row is fixed.
void LayOutEmptyBbs(FakePlatform& platform, const std::string& work_dir = "WORK\\") {
  platform.fs.AddFile("KELVARO.CFG", "Velmor BBS\r\n" + work_dir + "\r\nBULLET1\r\n#1 #26 #103\r\n");
  platform.fs.AddDirectory("WORK");
  platform.fs.AddFile(work_dir + "SFUSERS.DAT", "");
  platform.fs.AddFile(work_dir + "CALLERS.LOG", "");
}

// The rows of the final screen, trailing blanks dropped, up to the last
// row that holds text.
std::vector<std::string> FinalRows(const FakePlatform& platform) {
  std::vector<std::string> rows;
  if (!platform.final_screen) return rows;
  for (int r = 1; r <= Screen::kRows; ++r) {
    std::string text = platform.final_screen->RowText(r);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The colours of one row, a letter a cell: B banner, S step, C counter,
// ? anything else.
std::string RowColours(const Screen& screen, int row) {
  std::string letters;
  for (int c = 1; c <= Screen::kColumns; ++c) {
    const Cell& cell = screen.At(c, row);
    if (cell.Foreground == 1 && cell.Background == 7) letters += 'B';
    else if (cell.Foreground == 14 && cell.Background == 1) letters += 'S';
    else if (cell.Foreground == 4 && cell.Background == 7) letters += 'C';
    else letters += '?';
  }
  return letters;
}

// Every row as the screen head leaves it: row 1 in the banner colours, the
// rest in the step colours.
void ExpectHeadColours(const Screen& screen, const std::string& name) {
  EXPECT_EQ(RowColours(screen, 1), std::string(80, 'B')) << name;
  for (int r = 2; r <= Screen::kRows; ++r) EXPECT_EQ(RowColours(screen, r), std::string(80, 'S')) << name << ", row " << r;
}

void ExpectNothingLeftOpen(const FakePlatform& platform, const std::string& name) {
  for (const auto& [path, count] : platform.fs.open_count) EXPECT_EQ(count, 0) << name << ": " << path;
}

TEST(RunOrvanta, ACompleteRunFillsRowsOneToThirteen) {
  FakePlatform platform;
  LayOutEmptyBbs(platform);
  EXPECT_EQ(RunOrvanta(platform), 0);
  ASSERT_TRUE(platform.final_screen);
  const std::vector<std::string> expected = {
      kBanner,
      "",
      "",
      ">  Memory left 523776.",
      "\xFB  Reading Kelvaro.cfg..",
      "\xFB  Checking WORK\\SFUSERS.DAT..",
      "\xFB  Checking WORK\\CALLERS.LOG..",
      "\xFB  Processing WORK\\SFUSERS.DAT..",
      ">  Skipping records: #1 #26 #103.",
      "\xFB  Processing WORK\\CALLERS.LOG..",
      "\xFB  Deleting old display files BULLET1.CLR/BBS..",
      "\xFB  Creating new display files..",
      ">  Everything ready! Have a nice day!",
  };
  EXPECT_EQ(FinalRows(platform), expected);
  ExpectHeadColours(*platform.final_screen, "complete run");
  EXPECT_EQ(platform.final_screen->CursorColumn(), 1);
  EXPECT_EQ(platform.final_screen->CursorRow(), 14);
  ExpectNothingLeftOpen(platform, "complete run");
}

TEST(RunOrvanta, TheSeedFollowsTheTimeOfDayToTheHundredth) {
  FakePlatform first, second;
  second.clock.Hundredths = static_cast<std::uint16_t>(first.clock.Hundredths + 1);
  RunOrvanta(first);
  RunOrvanta(second);
  EXPECT_NE(first.seed, second.seed);
}

// Paths wider than the screen push the lines down, but the driver puts the
// callers log line back on row 10 and the display file lines on row 11, so
// they overwrite what wrapped there.
TEST(RunOrvanta, TheDriverPlacesTheCursorAtRowsTenAndElevenAfterTheScans) {
  const std::string work_dir = "C:\\" + std::string(54, 'D') + "\\";  // 58 wide
  FakePlatform platform;
  LayOutEmptyBbs(platform, work_dir);
  EXPECT_EQ(RunOrvanta(platform), 0);
  ASSERT_TRUE(platform.final_screen);
  const std::string log_line = "\xFB  Processing " + work_dir + "CALLERS.LOG..";  // 85 wide
  const std::vector<std::string> expected = {
      kBanner,
      "",
      "",
      ">  Memory left 523776.",
      "\xFB  Reading Kelvaro.cfg..",
      ("\xFB  Checking " + work_dir + "SFUSERS.DAT..").substr(0, 80),
      "T..",
      ("\xFB  Checking " + work_dir + "CALLERS.LOG..").substr(0, 80),
      "G..",
      log_line.substr(0, 80),                         // over the user file's wrapped line
      "\xFB  Deleting old display files BULLET1.CLR/BBS..",  // over the log line's tail
      "\xFB  Creating new display files..3.",          // over ">  Skipping records: #1 #26 #103."
      ">  Everything ready! Have a nice day!",
  };
  EXPECT_EQ(FinalRows(platform), expected);
  EXPECT_EQ(platform.final_screen->CursorRow(), 14);
}

// Row `k` (from 0) of `line` as it wraps at the right edge.
std::string Slice(const std::string& line, std::size_t k) { return line.substr(std::min(80 * k, line.size()), 80); }

// What a row shows once `over` is written from its column 1 over `under`.
std::string Over(const std::string& under, const std::string& over) {
  return over + under.substr(std::min(over.size(), under.size()));
}

// Bytes that tell each place of a long value from its neighbours, so that
// a piece landing one column off shows.
std::string Pattern(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[i % 36];
  return text;
}

// The longest values the configuration can hold: every line that shows one
// is written whole, wraps at the right edge and pushes the next lines down,
// while the counters at column 50 of rows 4 and 6 and the cursor at column
// 1 of rows 10 and 11 overwrite what wrapped there.
TEST(RunOrvanta, TheLongestValuesShowWholeAndWrap) {
  // 244 characters: the paths have 255, the most that fits.
  const std::string long_dir = "WORK\\" + Pattern(238);
  const std::string long_work = long_dir + "\\";
  const std::string users_path = long_work + "SFUSERS.DAT";
  const std::string log_path = long_work + "CALLERS.LOG";
  // One more: the paths would be cut to 255, and a file of the cut name is
  // not the one to open.
  const std::string longer_dir = long_dir + "X";
  const std::string longer_work = longer_dir + "\\";
  const std::string cut_users = longer_work + "SFUSERS.DA";
  const std::string cut_log = longer_work + "CALLERS.LO";
  const std::string check_cut = "\xFB  Checking " + cut_users + "..";
  const std::string unable_cut = ">  Unable to open/read " + cut_users + ".";
  std::string long_skip;
  for (int n = 1; long_skip.size() < 255; ++n) long_skip += "#" + std::to_string(n * 7) + " ";
  long_skip.resize(255);
  const std::string display_251 = "DISPLAY\\" + Pattern(243);
  const std::string display_255 = "DISPLAY\\" + Pattern(247);
  ASSERT_EQ(users_path.size(), 255u);

  const std::string check_users = "\xFB  Checking " + users_path + "..";
  const std::string check_log = "\xFB  Checking " + log_path + "..";
  const std::string scan_users = "\xFB  Processing " + users_path + "..";
  const std::string scan_log = "\xFB  Processing " + log_path + "..";
  const std::string skipping = ">  Skipping records: " + long_skip + ".";
  const std::string unable_users = ">  Unable to open/read " + users_path + ".";
  const std::string unable_log = ">  Unable to open/read " + log_path + ".";
  const std::string deleting_251 = "\xFB  Deleting old display files " + display_251 + ".CLR/BBS..";
  const std::string deleting_255 = "\xFB  Deleting old display files " + display_255 + ".CLR/BBS..";
  const std::string memory = ">  Memory left 523776.";
  const std::string reading = "\xFB  Reading Kelvaro.cfg..";
  const std::string creating = "\xFB  Creating new display files..";
  const std::string ready = ">  Everything ready! Have a nice day!";
  const std::string please = "   Please check line 2 in Kelvaro.cfg.";
  const std::string aborting = "\xFB  Aborting..";
  const std::string short_skipping = ">  Skipping records: #1 #26 #103.";
  ASSERT_EQ(check_users.size(), 269u);
  ASSERT_EQ(skipping.size(), 277u);

  const struct Case {
    const char* name;
    std::string work_dir, display_base, skip_list;
    std::string users_file, log_file;  // none when empty
    int status;
    std::vector<std::string> rows;  // from row 4 on
  } cases[] = {
      {"long work directory, with a record and a call",
       long_work, "BULLET1", "#1 #26 #103", users_path, log_path, 0,
       {memory + std::string(49 - memory.size(), ' ') + " Processing record #0..",
        reading,
        Slice(check_users, 0).substr(0, 49) + " Processing call #1.. " + Slice(check_users, 0).substr(71),
        Slice(check_users, 1), Slice(check_users, 2), Slice(check_users, 3),  // "...\SFUSERS.."
        Slice(scan_log, 0),                                                     // over the log's check
        Over(Slice(scan_log, 1), "\xFB  Deleting old display files BULLET1.CLR/BBS.."),
        Over(Slice(scan_log, 2), creating), Over(Slice(scan_log, 3), ready),
        Slice(scan_users, 0), Slice(scan_users, 1), Slice(scan_users, 2), Slice(scan_users, 3),
        short_skipping}},
      {"long skip list", "WORK\\", "BULLET1", long_skip, "WORK\\SFUSERS.DAT", "WORK\\CALLERS.LOG", 0,
       {memory, reading, "\xFB  Checking WORK\\SFUSERS.DAT..", "\xFB  Checking WORK\\CALLERS.LOG..",
        "\xFB  Processing WORK\\SFUSERS.DAT..", Slice(skipping, 0),
        Over(Slice(skipping, 1), "\xFB  Processing WORK\\CALLERS.LOG.."),
        Over(Slice(skipping, 2), "\xFB  Deleting old display files BULLET1.CLR/BBS.."),
        Over(Slice(skipping, 3), creating),  // the list's end and "." behind it
        ready}},
      {"long display base", "WORK\\", display_251, "#1 #26 #103", "WORK\\SFUSERS.DAT", "WORK\\CALLERS.LOG", 0,
       {memory, reading, "\xFB  Checking WORK\\SFUSERS.DAT..", "\xFB  Checking WORK\\CALLERS.LOG..",
        "\xFB  Processing WORK\\SFUSERS.DAT..", short_skipping, "\xFB  Processing WORK\\CALLERS.LOG..",
        Slice(deleting_251, 0), Slice(deleting_251, 1), Slice(deleting_251, 2), Slice(deleting_251, 3),
        creating, ready}},
      // No room is left for the extensions, so the pair cannot be named.
      {"display base with no room for its extensions", "WORK\\", display_255, "#1 #26 #103", "WORK\\SFUSERS.DAT",
       "WORK\\CALLERS.LOG", 3,
       {memory, reading, "\xFB  Checking WORK\\SFUSERS.DAT..", "\xFB  Checking WORK\\CALLERS.LOG..",
        "\xFB  Processing WORK\\SFUSERS.DAT..", short_skipping, "\xFB  Processing WORK\\CALLERS.LOG..",
        Slice(deleting_255, 0), Slice(deleting_255, 1), Slice(deleting_255, 2), Slice(deleting_255, 3),
        creating, "Runtime error 003 at 0004:003B."}},
      {"long user file path missing", long_work, "BULLET1", "#1 #26 #103", "", log_path, 0,
       {memory, reading, Slice(check_users, 0), Slice(check_users, 1), Slice(check_users, 2),
        Slice(check_users, 3), Slice(unable_users, 0), Slice(unable_users, 1), Slice(unable_users, 2),
        Slice(unable_users, 3), please, aborting}},
      {"long callers log path missing", long_work, "BULLET1", "#1 #26 #103", users_path, "", 0,
       {memory, reading, Slice(check_users, 0), Slice(check_users, 1), Slice(check_users, 2),
        Slice(check_users, 3), Slice(check_log, 0), Slice(check_log, 1), Slice(check_log, 2),
        Slice(check_log, 3), Slice(unable_log, 0), Slice(unable_log, 1), Slice(unable_log, 2),
        Slice(unable_log, 3), please, aborting}},
      {"paths that do not fit", longer_work, "BULLET1", "#1 #26 #103", cut_users, cut_log, 0,
       {memory, reading, Slice(check_cut, 0), Slice(check_cut, 1), Slice(check_cut, 2), Slice(check_cut, 3),
        Slice(unable_cut, 0), Slice(unable_cut, 1), Slice(unable_cut, 2), Slice(unable_cut, 3), please,
        aborting}},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    platform.fs.AddFile("KELVARO.CFG",
                        "Velmor BBS\r\n" + c.work_dir + "\r\n" + c.display_base + "\r\n" + c.skip_list + "\r\n");
    platform.fs.AddDirectory("WORK");
    platform.fs.AddDirectory(long_dir);
    platform.fs.AddDirectory(longer_dir);
    platform.fs.AddDirectory("DISPLAY");
    const bool long_paths = c.work_dir != "WORK\\";
    if (!c.users_file.empty()) platform.fs.AddFile(c.users_file, long_paths ? std::string(315, '\0') : "");
    if (!c.log_file.empty()) platform.fs.AddFile(c.log_file, long_paths ? "head\r\nJOE called at 10\r\n" : "");

    EXPECT_EQ(RunOrvanta(platform), c.status) << c.name;
    ASSERT_TRUE(platform.final_screen) << c.name;
    std::vector<std::string> expected = {kBanner, "", ""};
    for (std::string row : c.rows) {
      row.erase(row.find_last_not_of(' ') + 1);
      expected.push_back(row);
    }
    EXPECT_EQ(FinalRows(platform), expected) << c.name;
  }
}

// An input that cannot be opened is reported in the system's words on the
// rows that follow, the run ends with status 0 and no display file is touched.
TEST(RunOrvanta, EachInputFailureIsReportedAndEndsWithStatusZero) {
  const std::vector<std::string> head = {kBanner, "", "", ">  Memory left 523776.",
                                         "\xFB  Reading Kelvaro.cfg.."};
  const std::vector<std::string> help = {
      ">  Unable to open/read Kelvaro.cfg. Structure should be:",
      "     Line 1: Name of your BBS         E:  Velmor BBS",
      "     Line 2: Drive\\Work directory\\    E:  C:\\SF\\WORK\\",
      "     Line 3: Display files            E:  C:\\SF\\DISPLAY\\BULLET1",
      "     Line 4: Users # to be skipped    E:  #1 #26 #103",
      "\xFB  Aborting..",
  };
  const std::vector<std::string> users_missing = {
      "\xFB  Checking WORK\\SFUSERS.DAT..",
      ">  Unable to open/read WORK\\SFUSERS.DAT.",
      "   Please check line 2 in Kelvaro.cfg.",
      "\xFB  Aborting..",
  };
  const std::vector<std::string> log_missing = {
      "\xFB  Checking WORK\\SFUSERS.DAT..",
      "\xFB  Checking WORK\\CALLERS.LOG..",
      ">  Unable to open/read WORK\\CALLERS.LOG.",
      "   Please check line 2 in Kelvaro.cfg.",
      "\xFB  Aborting..",
  };
  const struct Case {
    const char* name;
    void (*break_bbs)(FakeFileSystem&);
    const std::vector<std::string>& tail;  // rows 6 on
  } cases[] = {
      {"configuration missing", [](FakeFileSystem& fs) { fs.files.erase("KELVARO.CFG"); }, help},
      {"configuration refused", [](FakeFileSystem& fs) { fs.open_errors["KELVARO.CFG"] = 5; }, help},
      {"user file missing", [](FakeFileSystem& fs) { fs.files.erase("WORK/SFUSERS.DAT"); }, users_missing},
      {"user file refused", [](FakeFileSystem& fs) { fs.open_errors["WORK/SFUSERS.DAT"] = 4; },
       users_missing},
      {"work directory missing",
       [](FakeFileSystem& fs) {
         fs.files.erase("WORK/SFUSERS.DAT");
         fs.files.erase("WORK/CALLERS.LOG");
         fs.directories.erase("WORK");
       },
       users_missing},
      {"both inputs missing",
       [](FakeFileSystem& fs) {
         fs.files.erase("WORK/SFUSERS.DAT");
         fs.files.erase("WORK/CALLERS.LOG");
       },
       users_missing},
      {"callers log missing", [](FakeFileSystem& fs) { fs.files.erase("WORK/CALLERS.LOG"); }, log_missing},
      {"callers log refused", [](FakeFileSystem& fs) { fs.open_errors["WORK/CALLERS.LOG"] = 5; },
       log_missing},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    LayOutEmptyBbs(platform);
    platform.fs.AddFile("BULLET1.BBS", "old bulletin");
    platform.fs.AddFile("BULLET1.CLR", "old colour bulletin");
    c.break_bbs(platform.fs);
    const auto files_before = platform.fs.files;

    EXPECT_EQ(RunOrvanta(platform), 0) << c.name;
    ASSERT_TRUE(platform.final_screen) << c.name;
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(FinalRows(platform), expected) << c.name;
    ExpectHeadColours(*platform.final_screen, c.name);
    EXPECT_EQ(platform.fs.files, files_before) << c.name << ": a file was touched";
    ExpectNothingLeftOpen(platform, c.name);
  }
}

TEST(RunOrvanta, AConfigurationFailureAfterItsOpenIsARuntimeError) {
  const struct {
    const char* name;
    std::map<std::string, int> FakeFileSystem::*faults;
    int failure;
    const char* message;
  } cases[] = {
      {"read", &FakeFileSystem::read_errors, 5, "Runtime error 005 at 0001:00A6."},
      {"close", &FakeFileSystem::close_errors, 6, "Runtime error 006 at 0001:00D2."},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    LayOutEmptyBbs(platform);
    (platform.fs.*c.faults)["KELVARO.CFG"] = c.failure;
    EXPECT_EQ(RunOrvanta(platform), c.failure) << c.name;
    const std::vector<std::string> rows = FinalRows(platform);
    ASSERT_EQ(rows.size(), 6u) << c.name;
    EXPECT_EQ(rows[4], "\xFB  Reading Kelvaro.cfg..") << c.name;
    EXPECT_EQ(rows[5], c.message) << c.name;
    EXPECT_EQ(RowColours(*platform.final_screen, 6), std::string(80, 'S')) << c.name;
    EXPECT_EQ(platform.final_screen->CursorRow(), 7) << c.name;
    EXPECT_EQ(platform.fs.open_count["WORK/SFUSERS.DAT"], 0) << c.name << ": inputs opened";
  }
}

// A break is noticed at the console write after it: "^C" there, the line
// ends, status 255, and the final screen is still shown.
TEST(RunOrvanta, AKeyboardBreakEndsTheRunWith255) {
  const struct {
    int write;  // the console write that notices the break, from 1
    int row;
  } cases[] = {{1, 1}, {5, 5}, {6, 6}, {13, 13}};
  for (const auto& c : cases) {
    FakePlatform platform;
    LayOutEmptyBbs(platform);
    int writes = 0;
    platform.break_when = [&] { return ++writes == c.write; };
    EXPECT_EQ(RunOrvanta(platform), 255) << "write " << c.write;
    ASSERT_TRUE(platform.final_screen) << "write " << c.write;
    const std::vector<std::string> rows = FinalRows(platform);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.row)) << "write " << c.write;
    EXPECT_EQ(rows.back(), "^C") << "write " << c.write;
    EXPECT_EQ(platform.final_screen->CursorRow(), c.row + 1) << "write " << c.write;
    ExpectNothingLeftOpen(platform, "break");
  }
}

// A run that waits for another run's lock shows, before its first pause,
// the screen as far as it has come: the last call counted and both lines
// of the display files, though the counter was held back.
TEST(RunOrvanta, TheScreenIsShownWholeBeforeTheRunWaitsForTheLock) {
  FakePlatform platform;
  LayOutEmptyBbs(platform);
  std::string log = "********** Callers log of Velmor BBS, started   12-01-26 **********\r\n";
  for (int i = 0; i < 7; ++i) log += "LUCY VANCE                called at 00:56 on 12-01-26       2400 baud\r\n";
  platform.fs.files["WORK/CALLERS.LOG"] = log;
  platform.fs.lock_errors["BULLET1.LK$"] = dos::kLockViolation;
  std::optional<Screen> before_wait;
  platform.on_pause = [&] {
    if (platform.pauses == 1) before_wait = platform.shown_now;
    platform.fs.lock_errors.clear();  // the other run is done
  };
  EXPECT_EQ(RunOrvanta(platform), 0);
  EXPECT_EQ(platform.pauses, 1);
  ASSERT_TRUE(before_wait) << "nothing was shown before the wait";
  EXPECT_EQ(before_wait->RowText(6).substr(49, 22), " Processing call #7.. ");
  EXPECT_EQ(before_wait->RowText(12).substr(0, 31), "\xFB  Creating new display files..");
  EXPECT_EQ(before_wait->CursorRow(), 13);
}

// A FakePlatform that counts the final presents.
class CountingPlatform final : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  void Present(const Screen& screen, bool final) override {
    if (final) ++finals;
    PlatformWrapper::Present(screen, final);
  }
  int finals = 0;
};

TEST(RunOrvanta, TheFinalScreenIsShownOnceHoweverTheRunEnds) {
  const struct {
    const char* name;
    void (*arrange)(FakePlatform&);
    int status;
  } cases[] = {
      {"complete", [](FakePlatform&) {}, 0},
      {"aborted", [](FakePlatform& p) { p.fs.files.erase("KELVARO.CFG"); }, 0},
      {"failed", [](FakePlatform& p) { p.fs.read_errors["KELVARO.CFG"] = 5; }, 5},
      {"broken", [](FakePlatform& p) { p.break_when = [] { return true; }; }, 255},
  };
  for (const auto& c : cases) {
    FakePlatform fake;
    LayOutEmptyBbs(fake);
    c.arrange(fake);
    CountingPlatform platform(fake);
    EXPECT_EQ(RunOrvanta(platform), c.status) << c.name;
    EXPECT_EQ(platform.finals, 1) << c.name;
  }
}

// Ten whole user records, for a run that reads them.
std::string TenUsers() {
  std::string file;
  for (int n = 0; n < 10; ++n) {
    UserRecord user;
    user.UserName = Str255("USER " + std::to_string(n));
    file += EncodeUserRecord(user);
  }
  return file;
}

// Running out of memory (or anything else thrown that is not one of the
// run's own endings) ends the run as a failed file operation does: with
// 203, heap overflow, its runtime error at the cursor, the previous pair
// left whole, nothing left behind or open, and the final screen shown once.
TEST(RunOrvanta, RunningOutOfMemoryEndsTheRunWith203) {
  const struct Case {
    const char* name;
    void (*arrange)(FakePlatform&, int* calls);
  } cases[] = {
      {"at the first read, the configuration's",
       [](FakePlatform& p, int*) {
         p.fs.short_read = [](std::size_t) -> std::size_t { throw std::bad_alloc(); };
       }},
      {"at the first write of the bulletin",
       [](FakePlatform& p, int*) { p.fs.fail_write = [](const std::string&) -> bool { throw std::bad_alloc(); }; }},
      {"at the first write of the colour file",
       [](FakePlatform& p, int*) {
         p.fs.fail_write = [](const std::string& path) {
           if (path.find(".CL$") != std::string::npos) throw std::bad_alloc();
           return false;
         };
       }},
      {"at a frame of the screen",
       [](FakePlatform& p, int* calls) {
         p.on_present = [calls](const Screen&, bool) {
           if (++*calls == 8) throw std::bad_alloc();
         };
       }},
      {"as anything else thrown",
       [](FakePlatform& p, int*) {
         p.fs.fail_write = [](const std::string&) -> bool { throw std::runtime_error("unexpected"); };
       }},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    LayOutEmptyBbs(fake);
    fake.fs.files["WORK/SFUSERS.DAT"] = TenUsers();
    fake.fs.AddFile("BULLET1.BBS", "old bulletin");
    fake.fs.AddFile("BULLET1.CLR", "old colour bulletin");
    const auto files_before = fake.fs.files;
    int calls = 0;
    c.arrange(fake, &calls);
    CountingPlatform platform(fake);

    EXPECT_EQ(RunOrvanta(platform), 203) << c.name;
    EXPECT_EQ(platform.finals, 1) << c.name;
    const std::vector<std::string> rows = FinalRows(fake);
    ASSERT_FALSE(rows.empty()) << c.name;
    EXPECT_NE(fake.final_screen->RowText(fake.final_screen->CursorRow() - 1).find("Runtime error 203 at 0005:0021."),
              std::string::npos)
        << c.name << ": " << rows.back();
    EXPECT_EQ(fake.fs.files, files_before) << c.name << ": the previous pair is not as it was";
    EXPECT_TRUE(fake.fs.locks_held.empty()) << c.name;
    ExpectNothingLeftOpen(fake, c.name);
  }
}

// Every ending but a complete run tells the sysop on standard error, in
// one line, what the run was doing, the file and the system's words (the
// fake's are DOS's), with a hint where a setting is the likely cause; the
// screen keeps the format's texts. A complete run tells nothing.
TEST(RunOrvanta, EachEndingTellsTheSysopWhatFailedOnStandardError) {
  const std::string long_work = "WORK\\" + std::string(239, 'W') + "\\";  // 245 characters
  const std::string long_base = std::string(252, 'B');
  const struct Case {
    const char* name;
    std::function<void(FakePlatform&)> arrange;
    int status;
    std::string lines;
  } cases[] = {
      {"complete run", [](FakePlatform&) {}, 0, ""},
      {"no configuration", [](FakePlatform& p) { p.fs.files.erase("KELVARO.CFG"); }, 0,
       "orvanta: cannot open KELVARO.CFG: File not found\n"},
      {"configuration not read", [](FakePlatform& p) { p.fs.read_errors["KELVARO.CFG"] = dos::kAccessDenied; }, 5,
       "orvanta: cannot read KELVARO.CFG: Access denied\n"},
      {"configuration not closed", [](FakePlatform& p) { p.fs.close_errors["KELVARO.CFG"] = dos::kAccessDenied; },
       5, "orvanta: cannot close KELVARO.CFG: Access denied\n"},
      {"configuration with LF line ends",
       [](FakePlatform& p) { p.fs.files["KELVARO.CFG"] = "Velmor BBS\nWORK\\\nBULLET1\n#1\n"; }, 0,
       "orvanta: KELVARO.CFG has LF line ends; it needs CR LF\n"
       "orvanta: cannot open SFUSERS.DAT: File not found\n"},
      {"work folder without its separator",
       [](FakePlatform& p) { p.fs.files["KELVARO.CFG"] = "Velmor BBS\r\nWORK\r\nBULLET1\r\n#1\r\n"; }, 0,
       "orvanta: cannot open WORKSFUSERS.DAT: File not found\n"
       "orvanta: line 2 of KELVARO.CFG, WORK, needs a \\ at its end\n"},
      // The configuration's own text as the screen shows it, beside a path
      // as the file system names it.
      {"work folder without its separator, in code page 437",
       [](FakePlatform& p) { p.fs.files["KELVARO.CFG"] = "Velmor BBS\r\nW\x8ERK\r\nBULLET1\r\n#1\r\n"; }, 0,
       "orvanta: cannot open W\x8ERKSFUSERS.DAT: File not found\n"
       "orvanta: line 2 of KELVARO.CFG, W\xC3\x84RK, needs a \\ at its end\n"},
      {"input paths that do not fit",
       [&](FakePlatform& p) {
         p.fs.files["KELVARO.CFG"] = "Velmor BBS\r\n" + long_work + "\r\nBULLET1\r\n#1\r\n";
       },
       0,
       "orvanta: cannot open " + long_work + "SFUSERS.DAT: the path has 256 characters, and only 255 fit\n"
       "orvanta: line 2 of KELVARO.CFG may have 244 characters at most\n"},
      {"no user file", [](FakePlatform& p) { p.fs.files.erase("WORK/SFUSERS.DAT"); }, 0,
       "orvanta: cannot open WORK/SFUSERS.DAT: File not found\n"},
      {"no callers log", [](FakePlatform& p) { p.fs.files.erase("WORK/CALLERS.LOG"); }, 0,
       "orvanta: cannot open WORK/CALLERS.LOG: File not found\n"},
      {"user file not read",
       [](FakePlatform& p) {
         p.fs.files["WORK/SFUSERS.DAT"] = TenUsers();
         p.fs.read_errors["WORK/SFUSERS.DAT"] = dos::kAccessDenied;
       },
       5,
       "orvanta: cannot read WORK/SFUSERS.DAT: Access denied\n"},
      {"user file ends inside a record",
       // Record 10 is skipped ("#103" names it), record 12 is read short.
       [](FakePlatform& p) { p.fs.files["WORK/SFUSERS.DAT"] = TenUsers() + TenUsers().substr(0, 630) + "x"; }, 100,
       "orvanta: cannot read WORK/SFUSERS.DAT: the file ends inside a record: its size is no multiple of 315 "
       "bytes\n"},
      {"user file not closed",
       [](FakePlatform& p) { p.fs.close_errors["WORK/SFUSERS.DAT"] = dos::kTooManyOpenFiles; }, 4,
       "orvanta: cannot close WORK/SFUSERS.DAT: Too many open files\n"},
      {"callers log not read", [](FakePlatform& p) { p.fs.read_errors["WORK/CALLERS.LOG"] = dos::kAccessDenied; },
       5, "orvanta: cannot read WORK/CALLERS.LOG: Access denied\n"},
      {"callers log not closed",
       [](FakePlatform& p) { p.fs.close_errors["WORK/CALLERS.LOG"] = dos::kAccessDenied; }, 5,
       "orvanta: cannot close WORK/CALLERS.LOG: Access denied\n"},
      {"lock file refused", [](FakePlatform& p) { p.fs.lock_errors["BULLET1.LK$"] = dos::kAccessDenied; }, 5,
       "orvanta: cannot lock BULLET1.LK$: Access denied\n"},
      {"plain temporary refused", [](FakePlatform& p) { p.fs.open_errors["BULLET1.BB$"] = dos::kAccessDenied; }, 5,
       "orvanta: cannot create BULLET1.BB$: Access denied\n"},
      {"names that do not fit",
       [&](FakePlatform& p) {
         p.fs.files["KELVARO.CFG"] = "Velmor BBS\r\nWORK\\\r\n" + long_base + "\r\n#1\r\n";
       },
       3, "orvanta: cannot create " + long_base + ".BB$: the name does not fit in 255 characters\n"},
      {"colour file not written",
       [](FakePlatform& p) { p.fs.fail_write = [](const std::string& path) { return path == "BULLET1.CL$"; }; }, 101,
       "orvanta: cannot write BULLET1.CL$: Disk write error\n"},
      {"plain file not closed", [](FakePlatform& p) { p.fs.close_errors["BULLET1.BB$"] = dos::kAccessDenied; }, 5,
       "orvanta: cannot close BULLET1.BB$: Access denied\n"},
      {"a folder in the plain file's place", [](FakePlatform& p) { p.fs.AddDirectory("BULLET1.BBS"); }, 5,
       "orvanta: cannot replace BULLET1.BBS: Access denied\n"},
      {"colour file not renamed", [](FakePlatform& p) { p.fs.rename_errors["BULLET1.CLR"] = dos::kAccessDenied; },
       5, "orvanta: cannot replace BULLET1.CLR: Access denied\n"},
      {"previous plain file not kept",
       [](FakePlatform& p) {
         p.fs.AddFile("BULLET1.BBS", "old bulletin");
         p.fs.link_errors["BULLET1.BK$"] = dos::kAccessDenied;
         p.fs.open_errors["BULLET1.BK$"] = dos::kAccessDenied;
       },
       5, "orvanta: cannot back up BULLET1.BK$: Access denied\n"},
      {"lock held past the wait", [](FakePlatform& p) { p.fs.lock_errors["BULLET1.LK$"] = dos::kLockViolation; },
       kLockWaitEnded, "orvanta: cannot lock BULLET1.LK$: another run has held it for 10 minutes\n"},
      {"previous plain file left waiting",
       [](FakePlatform& p) {
         p.fs.AddFile("BULLET1.BBS", "old bulletin");
         p.fs.AddFile("BULLET1.BK$", "an older bulletin");
       },
       kPreviousPlainWaits, "orvanta: the previous BULLET1.BBS waits in BULLET1.BK$: put it back by hand\n"},
      {"colour file not renamed, nor the previous plain file put back",
       [](FakePlatform& p) {
         p.fs.AddFile("BULLET1.BBS", "old bulletin");
         p.fs.rename_errors["BULLET1.CLR"] = dos::kAccessDenied;
         p.fs.rename_from_errors["BULLET1.BK$"] = dos::kAccessDenied;
       },
       kPreviousPlainWaits,
       "orvanta: cannot replace BULLET1.CLR: Access denied\n"
       "orvanta: the previous BULLET1.BBS waits in BULLET1.BK$: put it back by hand\n"},
      {"folder not synced", [](FakePlatform& p) { p.fs.folder_sync_errors[""] = dos::kAccessDenied; }, 160,
       "orvanta: cannot sync the folder: Access denied\n"},
      {"keyboard break", [](FakePlatform& p) { p.break_when = [] { return true; }; }, 255,
       "orvanta: broken off by the keyboard break\n"},
      {"stop request",
       [](FakePlatform& p) {
         p.break_when = [] { return true; };
         p.stop = 15;
       },
       143, "orvanta: stopped by signal 15\n"},
      {"out of memory",
       [](FakePlatform& p) { p.fs.fail_write = [](const std::string&) -> bool { throw std::bad_alloc(); }; }, 203,
       "orvanta: cannot go on: out of memory\n"},
      {"anything else thrown",
       [](FakePlatform& p) {
         p.fs.fail_write = [](const std::string&) -> bool { throw std::runtime_error("unexpected"); };
       },
       203, "orvanta: cannot go on: unexpected\n"},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    LayOutEmptyBbs(platform);
    c.arrange(platform);
    EXPECT_EQ(RunOrvanta(platform), c.status) << c.name;
    EXPECT_EQ(platform.standard_error, c.lines) << c.name;
  }
}

// A line on standard error cannot act on the terminal that shows it: a
// path may hold any byte, a control character shows as "?".
TEST(RunOrvanta, ALineOnStandardErrorHoldsNoControlCharacter) {
  FakePlatform platform;
  LayOutEmptyBbs(platform);
  platform.fs.files["KELVARO.CFG"] = "Velmor BBS\r\nWO\x1B[2JRK\\\r\nBULLET1\r\n#1\r\n";
  EXPECT_EQ(RunOrvanta(platform), 0);
  EXPECT_EQ(platform.standard_error, "orvanta: cannot open WO?[2JRK/SFUSERS.DAT: Path not found\n");
}

// From the first line of main every ending is a run's: a platform that
// cannot be made for want of memory ends with 203, its runtime error on
// standard output and its line on standard error, as a run's would.
TEST(OrvantaMain, EveryEndingFromTheFirstLineIsARunsEnding) {
  const struct {
    const char* name;
    std::vector<const char*> argv;
    PlatformMaker make;
    int status;
    std::string out, err;
  } cases[] = {
      {"platform out of memory", {"orvanta"}, []() -> std::unique_ptr<Platform> { throw std::bad_alloc(); }, 203,
       "Runtime error 203 at 0005:0021.\n", "orvanta: cannot go on: out of memory\n"},
      {"platform failing otherwise", {"orvanta"},
       []() -> std::unique_ptr<Platform> { throw std::runtime_error("no console"); }, 203,
       "Runtime error 203 at 0005:0021.\n", "orvanta: cannot go on: no console\n"},
      // The fake platform keeps its screen and its standard error: the run,
      // with no configuration, shows nothing here.
      {"a run on the platform made", {"orvanta", "1"},
       []() -> std::unique_ptr<Platform> { return std::make_unique<FakePlatform>(); }, 0, "", ""},
      {"version, with no platform made", {"orvanta", "--version"},
       []() -> std::unique_ptr<Platform> { throw std::bad_alloc(); }, 0,
       std::string(kProgramVersion) + " " + std::string(kMakerNotice) + "\n", ""},
  };
  // Windows's text mode ends the lines with CR LF.
  const auto without_cr = [](std::string text) {
    std::erase(text, '\r');
    return text;
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = OrvantaMain(static_cast<int>(c.argv.size()), c.argv.data(), c.make);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(without_cr(out), c.out) << c.name;
    EXPECT_EQ(without_cr(err), c.err) << c.name;
  }
}

// Nothing is written to the user file, so a run under an account that may
// only read it reads it as any, and leaves it as it was.
TEST(RunOrvanta, AUserFileThatMayOnlyBeReadIsRead) {
  FakePlatform platform;
  LayOutEmptyBbs(platform);
  platform.fs.files["WORK/SFUSERS.DAT"] = TenUsers();
  platform.fs.read_only.insert("WORK/SFUSERS.DAT");
  EXPECT_EQ(RunOrvanta(platform), 0);
  const std::vector<std::string> rows = FinalRows(platform);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), ">  Everything ready! Have a nice day!");
  EXPECT_EQ(platform.fs.files["WORK/SFUSERS.DAT"], TenUsers());
  // The eight records that the skip list does not name (1 and 2) count.
  const std::string& bulletin = platform.fs.files["BULLET1.BBS"];
  const std::size_t users = bulletin.find("Active Users");
  ASSERT_NE(users, std::string::npos);
  const std::size_t end = bulletin.find("\r\n", users);
  EXPECT_EQ(bulletin.substr(end - 2, 2), " 8");
}

// The whole run: a broken user file stops it before the display files, so
// the previous bulletin stays as it was.
TEST(RunOrvanta, APartialUserRecordLeavesThePreviousBulletin) {
  FakePlatform platform;
  platform.fs.AddFile("KELVARO.CFG", "Velmor BBS\r\nWORK\\\r\nDISPLAY\\BULLET1\r\n\r\n");
  platform.fs.AddDirectory("WORK");
  platform.fs.AddDirectory("DISPLAY");
  platform.fs.AddFile("WORK/SFUSERS.DAT", TenUsers() + std::string(100, 'x'));
  platform.fs.AddFile("WORK/CALLERS.LOG", "head\r\n");
  platform.fs.AddFile("DISPLAY/BULLET1.BBS", "old plain");
  platform.fs.AddFile("DISPLAY/BULLET1.CLR", "old colour");
  const auto files_before = platform.fs.files;

  EXPECT_EQ(RunOrvanta(platform), 100);
  EXPECT_EQ(platform.fs.files, files_before);
}

// Each phase keeps its own failure sites; the run shows them all, so no
// two may give the same place.
TEST(RunOrvanta, EveryFailureSiteHasItsOwnPlace) {
  const FailSite sites[] = {
      site::kConfigRead,          site::kConfigClose,          site::kUsersSize,
      site::kUsersRead,           site::kUsersShort,           site::kUsersClose,
      site::kLogRead,             site::kLogClose,             site::kDisplayCreatePlain,
      site::kDisplayCreateColour, site::kDisplayWritePlain,    site::kDisplayWriteColour,
      site::kDisplayClosePlain,   site::kDisplayCloseColour,   site::kDisplayReplacePlain,
      site::kDisplayReplaceColour, site::kDisplayKeepPlain,    site::kDisplaySyncFolder,
      site::kRunOther,
  };
  std::set<std::pair<int, int>> seen;
  for (const FailSite& s : sites) {
    EXPECT_TRUE(seen.insert({s.Segment, s.Offset}).second) << std::hex << s.Segment << ":" << s.Offset;
  }
}

}  // namespace
}  // namespace orvanta
