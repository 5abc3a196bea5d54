// The nightly run on Linux as the manual gives it: its cron script, taken
// from the manual's own text, run as cron runs a job (an empty environment
// but PATH=/usr/bin:/bin) with the program where the tarball and
// cmake --install put it, /usr/local/bin; and the time zone of TZ, which
// is the one the bulletin's time line is written in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

// The script of the manual's EXAMPLES, as a sysop copies it from the page:
// its lines from "#!/bin/sh" to the last "exit", the page's escaped
// backslashes as backslashes. Empty when the page has none.
std::string ManualScript() {
  std::ifstream page(fs::path(SourceDir()) / "doc" / "orvanta.1");
  std::string script;
  bool inside = false;
  for (std::string line; std::getline(page, line);) {
    if (line == "#!/bin/sh") inside = true;
    if (!inside) continue;
    for (std::size_t at = 0; (at = line.find("\\e", at)) != std::string::npos; ++at) line.replace(at, 2, "\\");
    script += line + "\n";
    if (line.rfind("exit $((", 0) == 0) break;
  }
  return script;
}

TEST(NightlyRun, TheManualsScriptRunsUnderCronsPathWithTheProgramInUsrLocalBin) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder over /usr/local/bin needs root, and the tests run as user " << ::geteuid();
  if (Shell("command -v unshare").empty()) GTEST_SKIP() << "no unshare here (util-linux)";
  const std::string script = ManualScript();
  ASSERT_NE(script.find("cd /srv/bbs"), std::string::npos) << "the manual's script, as found:\n" << script;

  // name, what is done to the board first, the script's status and whether
  // it prints the screen (which cron mails).
  const struct {
    const char* name;
    const char* break_it;
    int status;
    bool mails;
  } cases[] = {
      {"a complete run", "", 0, false},
      {"a missing input", "WORK/CALLERS.LOG", 1, true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LayOutSample(dir);
    if (*c.break_it != '\0') fs::remove(fs::path(dir.path()) / c.break_it);
    // The board's folder in place of the manual's /srv/bbs; the program,
    // and nothing else, in a /usr/local/bin of this run's own.
    std::string board_script = script;
    board_script.replace(board_script.find("/srv/bbs"), 8, dir.path());
    dir.Write("bbs-bulletin", board_script);
    dir.MakeDirectory("local-bin");
    fs::copy_file(ProgramPath(), fs::path(dir.path()) / "local-bin/orvanta");
    const std::string output =
        Shell("unshare -m sh -c \"mount --bind '" + dir.path() + "/local-bin' /usr/local/bin && " +
              "env -i PATH=/usr/bin:/bin sh '" + dir.path() + "/bbs-bulletin'; echo status=\\$?\" 2>&1");

    const std::size_t at = output.rfind("status=");
    ASSERT_NE(at, std::string::npos) << c.name << ": " << output;
    EXPECT_EQ(output.substr(at), "status=" + std::to_string(c.status) + "\n") << c.name << ": " << output;
    const std::string mailed = output.substr(0, at);
    if (c.mails) {
      EXPECT_NE(mailed.find("Unable to open/read"), std::string::npos) << c.name << ": " << output;
    } else {
      EXPECT_EQ(mailed, "") << c.name;
      EXPECT_NE(dir.Read("DISPLAY/BULLET1.BBS").find("USER STATISTICS for Velmor BBS"), std::string::npos) << c.name;
    }
  }
}

// The seconds since 1 January 1970 of the bulletin's time line,
// "Statistics updated at HH:MM:SS on MM-DD-YYYY."; -1 without one.
long long TimeLineSeconds(const std::string& bulletin) {
  const std::string mark = "Statistics updated at ";
  const std::size_t at = bulletin.find(mark);
  if (at == std::string::npos) return -1;
  int hour, minute, second, month, day, year;
  std::istringstream line(bulletin.substr(at + mark.size(), 22));
  char c;
  line >> hour >> c >> minute >> c >> second;
  line.ignore(4);  // " on "
  line >> month >> c >> day >> c >> year;
  if (!line) return -1;
  // Days from the civil date (March-based years).
  const int y = year - (month <= 2);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int of_era = y - era * 400;
  const int of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
  const long long days = era * 146097LL + of_cycle - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

TEST(NightlyRun, TzSetsTheZoneOfTheBulletinsTimeLine) {
  // POSIX zone strings, so that no zone file is needed: UTC and 14 hours
  // ahead of it.
  long long seconds[2];
  const char* zones[] = {"UTC0", "'<+14>-14'"};
  for (int i = 0; i < 2; ++i) {
    TempDir dir;
    LayOutSample(dir);
    const ProgramResult result = RunProgram(dir.path(), std::string("export TZ=") + zones[i] + ";");
    ASSERT_EQ(result.status, 0) << result.output;
    seconds[i] = TimeLineSeconds(dir.Read("DISPLAY/BULLET1.BBS"));
    ASSERT_NE(seconds[i], -1) << zones[i];
  }
  // One run after the other: 14 hours apart, give or take the runs' time.
  EXPECT_NEAR(static_cast<double>(seconds[1] - seconds[0]), 14 * 3600.0, 60.0);
}

}  // namespace
}  // namespace orvanta::testing
