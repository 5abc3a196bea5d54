/*
 * Runs the phases that read the configuration and open the inputs against a fake platform, whose
 * files each test adds first. A phase ends the run by throwing RunEnd, which RunUntilEnd turns
 * into an exit status, so that a test can go on to look at the console rows and the counts of open
 * files. The table tests build a new ConfigRun for each case, so no file, fault or console text
 * passes from one case to the next.
 */
#include "run/config.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/dos_error.h"
#include "testing/fake_platform.h"

namespace orvanta {
namespace {

// A fake platform with the console that the two phases write to.
struct ConfigRun {
  FakePlatform platform;
  // Built from `platform`, so it must stay declared after it: members are made in order and
  // destroyed in reverse.
  Console console{platform};
  Config config;
};

// A row of the console, trailing blanks dropped.
std::string Row(const ConfigRun& run, int row) {
  std::string text = run.console.screen().RowText(row);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Runs `body` and returns the exit status if it ended the run.
template <typename Body>
std::optional<int> RunUntilEnd(Body body) {
  // Only RunEnd is caught; any other exception reaches the test framework as a failure. A status
  // of 0 is also an ending, which is why a normal return gives nullopt instead.
  try {
    body();
  } catch (const RunEnd& end) {
    return end.Status;
  }
  return std::nullopt;
}

TEST(ReadConfig, TakesTheFirstFourLinesUnchanged) {
  // 262 characters: the field keeps the first 255, and the other 7 are dropped rather than read as
  // the next line.
  const std::string long_line = std::string(255, 'N') + "cut off";
  const struct Case {
    const char* name;
    std::string contents;
    // A field the file has no line for is expected empty: running out of lines, or meeting 0x1A,
    // does not end the run.
    std::string bbs_name, work_dir, display_base, skip_list;
  } cases[] = {
      {"four CR LF lines", "Velmor BBS\r\nC:\\SF\\WORK\\\r\nC:\\SF\\DISPLAY\\BULLET1\r\n#1 #26 #103\r\n",
       "Velmor BBS", "C:\\SF\\WORK\\", "C:\\SF\\DISPLAY\\BULLET1", "#1 #26 #103"},
      {"lines after the fourth", "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n", "a", "b", "c", "d"},
      {"last line without its end", "a\r\nb\r\nc\r\nd", "a", "b", "c", "d"},
      {"fewer than four lines", "Velmor BBS\r\nWORK\\\r\n", "Velmor BBS", "WORK\\", "", ""},
      {"one line without its end", "Velmor BBS", "Velmor BBS", "", "", ""},
      {"empty file", "", "", "", "", ""},
      {"empty lines", "\r\n\r\nBULLET1\r\n\r\n", "", "", "BULLET1", ""},
      {"blanks kept", "  Velmor  BBS \r\n \r\n\tX \r\n#1  #2 \r\n", "  Velmor  BBS ", " ", "\tX ",
       "#1  #2 "},
      {"255-character cut", long_line + "\r\nWORK\\\r\nB\r\n#1\r\n", std::string(255, 'N'), "WORK\\",
       "B", "#1"},
      {"lone LF is part of the line", "Velmor\nBBS\r\nWORK\\\nX\r\nB\r\n#1\r\n", "Velmor\nBBS",
       "WORK\\\nX", "B", "#1"},
      {"LF lines are one line", "Velmor BBS\nWORK\\\nB\n#1\n", "Velmor BBS\nWORK\\\nB\n#1\n", "", "",
       ""},
      {"LF after CR LF starts the next line", "a\r\n\nb\r\nc\r\nd\r\n", "a", "\nb", "c", "d"},
      {"0x1A ends the file", "a\r\nb\x1A" "c\r\nd\r\n", "a", "b", "", ""},
      {"0x1A at a line start", "a\r\nb\r\n\x1A" "c\r\nd\r\n", "a", "b", "", ""},
      {"CR without LF", "a\rb\rc\rd\r", "a", "b", "c", "d"},
      {"CR CR is an empty line", "a\r\rc\rd\r", "a", "", "c", "d"},
  };
  for (const Case& c : cases) {
    ConfigRun run;
    run.platform.fs.AddFile("KELVARO.CFG", c.contents);
    // The cases with a bare LF also make ReadConfig tell of the line ends, but that is a notice
    // and the run goes on.
    EXPECT_EQ(RunUntilEnd([&] { ReadConfig(run.platform.fs, run.console, &run.config); }), std::nullopt) << c.name;
    EXPECT_EQ(run.config.BbsName, c.bbs_name) << c.name;
    EXPECT_EQ(run.config.WorkDir, c.work_dir) << c.name;
    EXPECT_EQ(run.config.DisplayBase, c.display_base) << c.name;
    EXPECT_EQ(run.config.SkipList, c.skip_list) << c.name;
    EXPECT_EQ(run.platform.fs.open_count["KELVARO.CFG"], 0) << c.name << ": left open";
    EXPECT_EQ(Row(run, 1), "\xFB  Reading Kelvaro.cfg..") << c.name;
  }
}

TEST(ReadConfig, FindsTheFileWhateverTheCaseOfItsName) {
  ConfigRun run;
  // Neither name is KELVARO.CFG exactly, so the lookup has two candidates that differ only in
  // case.
  run.platform.fs.AddFile("kelvaro.cfg", "lower\r\n");
  run.platform.fs.AddFile("Kelvaro.Cfg", "mixed\r\n");
  ReadConfig(run.platform.fs, run.console, &run.config);
  EXPECT_EQ(run.config.BbsName, "mixed");  // "K" sorts before "k"
}

TEST(ReadConfig, HelpTextLinesHaveTheirLengths) {
  ConfigRun run;
  // No file was added, so the open fails. The abort that follows ends the run with status 0, not
  // nullopt.
  EXPECT_EQ(RunUntilEnd([&] { ReadConfig(run.platform.fs, run.console, &run.config); }), 0);
  // Row 1 is the progress line, rows 2 to 6 are the help text, and row 7 is written after them as
  // the run aborts.
  const std::size_t lengths[] = {24, 56, 52, 53, 63, 53, 13};
  for (int row = 1; row <= 7; ++row) {
    const std::string text = Row(run, row);
    EXPECT_EQ(text.size(), lengths[row - 1]) << "row " << row << ": " << text;
  }
}

TEST(ReadConfig, AFailureAfterTheOpenIsARuntimeError) {
  const struct {
    const char* name;
    // A pointer to member picks the fault table to fill, so one loop body serves both the read and
    // the close.
    std::map<std::string, int> FakeFileSystem::*faults;
    // The injected error is also the expected exit status and the number in the message: 5 shows
    // as 005.
    int failure;
    const char* message;
  } cases[] = {
      {"read", &FakeFileSystem::read_errors, 5, "Runtime error 005 at 0001:00A6."},
      {"close", &FakeFileSystem::close_errors, 6, "Runtime error 006 at 0001:00D2."},
  };
  for (const auto& c : cases) {
    ConfigRun run;
    run.platform.fs.AddFile("KELVARO.CFG", "a\r\nb\r\nc\r\nd\r\n");
    (run.platform.fs.*c.faults)["KELVARO.CFG"] = c.failure;
    EXPECT_EQ(RunUntilEnd([&] { ReadConfig(run.platform.fs, run.console, &run.config); }), c.failure) << c.name;
    EXPECT_EQ(Row(run, 2), c.message) << c.name;
  }
}

TEST(OpenInputs, JoinsTheWorkDirectoryAndTheFileNamesAsTheyAre) {
  // Both file names have 11 characters, so 244 + 11 = 255 just fits; one character more and
  // CheckFits would refuse the path.
  const std::string long_dir = std::string(244, 'D');
  const struct {
    std::string work_dir;
    std::string users_path, log_path;
  } cases[] = {
      {"C:\\SF\\WORK\\", "C:\\SF\\WORK\\SFUSERS.DAT", "C:\\SF\\WORK\\CALLERS.LOG"},
      {"", "SFUSERS.DAT", "CALLERS.LOG"},
      {"WORK", "WORKSFUSERS.DAT", "WORKCALLERS.LOG"},
      {" W \\", " W \\SFUSERS.DAT", " W \\CALLERS.LOG"},
      {long_dir, long_dir + "SFUSERS.DAT", long_dir + "CALLERS.LOG"},  // 255 characters
  };
  for (const auto& c : cases) {
    ConfigRun run;
    // The files are added under the joined names, so the opens succeed only if nothing is put
    // between folder and name, even for WORK without its separator.
    run.platform.fs.AddFile(c.users_path, "");
    run.platform.fs.AddFile(c.log_path, "");
    run.config.WorkDir = Str255(c.work_dir);
    Inputs inputs;
    EXPECT_EQ(RunUntilEnd([&] { inputs = OpenInputs(run.platform.fs, run.console, run.config); }), std::nullopt)
        << c.work_dir;
    EXPECT_EQ(inputs.UsersPath, c.users_path);
    EXPECT_EQ(inputs.LogPath, c.log_path);
  }
}

TEST(OpenInputs, LeavesBothInputsOpenWhateverTheirContents) {
  ConfigRun run;
  run.platform.fs.AddFile("WORK/SFUSERS.DAT", std::string(100, '\xFF'));  // not a whole record
  run.platform.fs.AddFile("WORK/callers.log", "\x1A");
  // The files were added with a slash and the log in lower case, yet both must be found; the
  // console rows below keep the path as it was configured.
  run.config.WorkDir = "WORK\\";
  const Inputs inputs = OpenInputs(run.platform.fs, run.console, run.config);
  ASSERT_NE(inputs.Users, nullptr);
  ASSERT_NE(inputs.Log, nullptr);
  EXPECT_EQ(run.platform.fs.open_count["WORK/SFUSERS.DAT"], 1);
  EXPECT_EQ(run.platform.fs.open_count["WORK/callers.log"], 1);
  EXPECT_EQ(Row(run, 1), "\xFB  Checking WORK\\SFUSERS.DAT..");
  EXPECT_EQ(Row(run, 2), "\xFB  Checking WORK\\CALLERS.LOG..");
}

}  // namespace
}  // namespace orvanta
