// Drives a whole run with any bytes: the input is the configuration file,
// the user file, the callers log, a list of faults and more user records
// in the compact form of compact_users.h (so that the TOP 15 tables
// fill), in that order, each ended by the marker below (a missing marker
// leaves the parts after it empty). The folders WORK and DISPLAY exist,
// and a previous bulletin stands in DISPLAY.
//
// The faults come in pairs of bytes, a kind and an argument: a failing
// open, read, close, rename onto, remove or link of one of the run's
// paths, a write budget, a keyboard break at the Nth console write, a
// display lock that another run holds for a while or that the file system
// refuses, or reads that give fewer bytes than asked: one at a time, or
// any count.
//
// Whatever the bytes, the run ends in one of its own ways and closes every
// file it opened. A run that does not complete leaves every file as it was
// and nothing behind; a complete one changes only its own pair, whose
// colour file without its escape sequences is the plain file, and whose
// title, chart title, totals and six TOP 15 tables are those that plain
// readings of the configuration, the callers log and the user file give.
// Only a file that the fault list keeps from being removed may stay behind.
// Short reads, and the log read in parts by two to four processors, give
// the same files and screen as whole reads by one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/compact_users.h"
#include "fuzz/fuzz_targets_common.h"
#include "output/bulletin_layout.h"
#include "output/sections.h"
#include "platform/dos_error.h"
#include "platform/path.h"
#include "run/driver.h"
#include "testing/bulletin_test_fixture.h"
#include "testing/fake_platform.h"
#include "testing/plain_log_scan.h"
#include "testing/plain_user_scan.h"

namespace {

using orvanta::FakeFileSystem;
using orvanta::FakePlatform;
using orvanta::kIndent;
using orvanta::kRuleLine;
using orvanta::testing::BulletinFixture;
using orvanta::testing::WithoutEscapes;

constexpr std::string_view kMarker = "\n=====\n";
constexpr std::string_view kUsersPath = "WORK/SFUSERS.DAT";
constexpr std::string_view kLogPath = "WORK/CALLERS.LOG";
constexpr std::string_view kLineEnd = "\r\n";

// The next part of `input`, up to the marker or the end.
std::string TakePart(std::string_view& input) {
  const std::size_t at = input.find(kMarker);
  const std::string part(input.substr(0, at));
  input.remove_prefix(at == std::string_view::npos ? input.size() : at + kMarker.size());
  return part;
}

// The four configuration lines as a plain reading of the file gives them.
std::vector<std::string> ConfigLines(std::string_view cfg) {
  std::vector<std::string> lines;
  for (std::string_view line : orvanta::testing::PlainLogLines(cfg)) lines.emplace_back(line);
  lines.resize(4);
  return lines;
}

std::string Cut(std::string text) { return text.substr(0, 255); }

// A path as the fake file system keeps it: backslashes turned to slashes.
std::string FakePath(const std::string& path) { return orvanta::WithSlashes(path); }

// Every path that a fault can be put on: the inputs, then each name of the
// display pair beside `DisplayBase` as the run builds it.
std::vector<std::string> FaultPaths(const std::string& display_base) {
  std::vector<std::string> paths = {"KELVARO.CFG", std::string(kUsersPath), std::string(kLogPath)};
  for (std::string_view extension : {".BBS", ".CLR", ".BB$", ".CL$", ".BK$", ".LK$"}) {
    paths.push_back(FakePath(Cut(display_base + std::string(extension))));
  }
  return paths;
}

// The name that a bulletin file is written under: `path` if it is there,
// else the first name in byte order of its folder that differs from it
// only in case, else `path` itself.
std::string FoundTarget(const std::string& path, const std::map<std::string, std::string>& files) {
  if (files.count(path) != 0) return path;
  for (const auto& [name, contents] : files) {  // std::map walks in byte order
    if (orvanta::FolderPart(name) == orvanta::FolderPart(path) && orvanta::EqualFoldingCase(name, path)) {
      return name;
    }
  }
  return path;
}

struct Faults {
  int break_at = 0;  // the console write that brings a break; 0: none
  int lock_held_for = 0;  // pauses before another run lets the lock go
  int short_reads = -1;  // 0: one byte a read; above: the counts' seed
};

// Puts the faults of `list` on the fake platform.
Faults ApplyFaults(std::string_view list, const std::vector<std::string>& paths, FakePlatform& platform) {
  constexpr int kFailures[] = {orvanta::dos::kAccessDenied, orvanta::dos::kFileNotFound,
                               orvanta::dos::kPathNotFound, 6};
  FakeFileSystem& fs = platform.fs;
  Faults faults;
  for (std::size_t i = 0; i + 1 < list.size(); i += 2) {
    const auto kind = static_cast<unsigned char>(list[i]) % 10;
    const auto arg = static_cast<unsigned char>(list[i + 1]);
    const std::string& path = paths[arg % paths.size()];
    int failure = kFailures[arg / paths.size() % 4];
    // An open, a create or a link that is refused while its file or folder
    // is there says so with 5: "not found" then would be a file system that
    // lies, on which a missing previous bulletin cannot be told from one
    // that is there.
    if ((kind == 0 || kind == 6) && (failure == orvanta::dos::kFileNotFound || failure == orvanta::dos::kPathNotFound)) {
      failure = orvanta::dos::kAccessDenied;
    }
    switch (kind) {
      case 0: fs.open_errors[path] = failure; break;
      case 1: fs.read_errors[path] = failure; break;
      case 2: fs.write_budget = arg * 97; break;
      case 3: fs.close_errors[path] = failure; break;
      case 4: fs.rename_errors[path] = failure; break;
      case 5: fs.remove_errors[path] = failure; break;
      case 6: fs.link_errors[path] = failure; break;
      case 7: faults.break_at = 1 + arg; break;
      case 9: faults.short_reads = arg; break;
      default:
        if (arg < 128) {
          fs.lock_errors[paths.back()] = orvanta::dos::kLockViolation;
          faults.lock_held_for = 1 + arg % 3;
        } else {
          fs.lock_errors[paths.back()] = failure;  // a file system without locks
        }
        break;
    }
  }
  return faults;
}

// The run's last line, the one above the cursor.
std::string LastLine(const orvanta::Screen& screen) {
  const int row = screen.CursorRow() > 1 ? screen.CursorRow() - 1 : 1;
  return screen.RowText(row);
}

// The six TOP 15 tables as the plain rankings give them, blank lines
// included.
std::string TopTables(const orvanta::Rankings& ranked) {
  const struct {
    std::string_view title;
    const orvanta::Ranking* ranking;
    int blank_lines;
  } tables[] = {
      {"              TOP 15 CALLERS                   IN CALLS", &ranked.TopCallers, 6},
      {"              TOP 15 MESSAGE WRITERS        IN MESSAGES", &ranked.TopWriters, 6},
      {"              TOP 15 UPLOADERS                 IN FILES", &ranked.TopUploadFiles, 6},
      {"              TOP 15 UPLOADERS                 IN KILOS", &ranked.TopUploadKilos, 6},
      {"              TOP 15 DOWNLOADERS               IN FILES", &ranked.TopDownloadFiles, 6},
      {"              TOP 15 DOWNLOADERS               IN KILOS", &ranked.TopDownloadKilos, 4},
  };
  std::string text;
  for (const auto& table : tables) {
    text += std::string(table.title) + "\r\n" + std::string(kRuleLine) + "\r\n";
    for (int r = 1; r <= 15; ++r) text += orvanta::FormatRankLine(r, (*table.ranking)[r - 1]).str() + "\r\n";
    for (int i = 0; i < table.blank_lines; ++i) text += "\r\n";
  }
  return text;
}

// A complete bulletin against the plain readings of the inputs.
void CheckBulletin(const std::string& plain, const std::string& colour, const std::string& bbs_name,
                   const orvanta::CallTally& tally, const orvanta::testing::PlainUsers& users) {
  if (plain.find('\x1B') == std::string::npos) {
    ORVANTA_FUZZ_CHECK(WithoutEscapes(colour) == plain);
  } else {  // a BBS name that holds an escape sequence of its own
    ORVANTA_FUZZ_CHECK(WithoutEscapes(colour) == WithoutEscapes(plain));
  }
  // Up to the TOP 15 tables every line end is the bulletin's own: the
  // BBS's name holds no CR, and the log's date is shown with its control
  // bytes blanked, so only that part is read line by line.
  const std::vector<std::string> lines = BulletinFixture::Lines(plain);
  ORVANTA_FUZZ_CHECK(lines.size() > 2);
  ORVANTA_FUZZ_CHECK(lines[1] == Cut("                 USER STATISTICS for " + bbs_name + " since " +
                                     orvanta::BlankControls(tally.SinceDate.str()).str() + ":"));
  std::size_t chart = 2;
  while (chart < lines.size() && !lines[chart].starts_with("CONCENTRATION OF ")) ++chart;
  ORVANTA_FUZZ_CHECK(chart < lines.size());
  ORVANTA_FUZZ_CHECK(lines[chart] == "CONCENTRATION OF " + std::to_string(tally.CallCount) + " CALLS DURING 24 HOURS:");

  std::size_t rates = chart;
  while (rates < lines.size() && lines[rates] != std::string(kIndent) + "ACTIVITY RATES OF EXISTING USERS") ++rates;
  ORVANTA_FUZZ_CHECK(rates + 23 < lines.size());
  const struct {
    std::string_view label;
    std::int32_t value;
  } totals[] = {
      {"Active Users .", users.Totals.UserCount},          {"Total Calls ..", users.Totals.TotalCalls},
      {"Total Messages .", users.Totals.TotalMessages},    {"Total Uploads ..", users.Totals.TotalUploadFiles},
      {"Total Downloads .", users.Totals.TotalDownloadFiles},
  };
  for (std::size_t i = 0; i < std::size(totals); ++i) {
    const std::string& line = lines[rates + 2 + i];
    ORVANTA_FUZZ_CHECK(line.starts_with(std::string(kIndent) + std::string(totals[i].label)));
    ORVANTA_FUZZ_CHECK(line.ends_with(". " + std::to_string(totals[i].value)));
  }
  // The tables follow the 23 lines of the activity rates.
  std::size_t tables = 0;
  for (std::size_t i = 0; i < rates + 23; ++i) tables += lines[i].size() + kLineEnd.size();
  const std::string expected = TopTables(users.Ranked);
  ORVANTA_FUZZ_CHECK(plain.substr(tables, expected.size()) == expected);
}

// What the fault list held of what changes how the run reads.
struct FaultsHeld {
  bool short_reads = false;
  bool a_break = false;
};

// Lays out the inputs and the previous pair on `platform`, puts the faults
// on it, short reads or not, and runs the program with the log shared out
// to `processors` in parts as small as a line; its exit status.
// `*faults_held` tells what the faults held.
int RunWithFaults(FakePlatform& platform, const std::string& cfg, const std::string& users, const std::string& log,
                  const std::string& fault_list, bool short_reads, FaultsHeld* faults_held, int processors = 1) {
  FakeFileSystem& fs = platform.fs;
  platform.workers.processors = processors;
  platform.workers.least_bytes = 1;
  fs.AddFile("KELVARO.CFG", cfg);
  fs.AddDirectory("WORK");
  fs.AddDirectory("DISPLAY");
  fs.AddFile(std::string(kUsersPath), users);
  fs.AddFile(std::string(kLogPath), log);
  fs.AddFile("DISPLAY/BULLET1.BBS", "old plain\r\n");
  fs.AddFile("DISPLAY/BULLET1.CLR", "old colour\r\n");

  const std::vector<std::string> paths = FaultPaths(ConfigLines(cfg)[2]);
  const Faults faults = ApplyFaults(fault_list, paths, platform);
  if (faults_held) *faults_held = {faults.short_reads >= 0, faults.break_at != 0};
  int writes = 0;
  if (faults.break_at != 0) platform.break_when = [&] { return ++writes == faults.break_at; };
  std::uint32_t counts = static_cast<std::uint32_t>(faults.short_reads);
  if (short_reads && faults.short_reads == 0) {
    fs.short_read = [](std::size_t) -> std::size_t { return 1; };
  } else if (short_reads && faults.short_reads > 0) {
    fs.short_read = [&](std::size_t asked) -> std::size_t {
      counts = counts * 1664525u + 1013904223u;
      return 1 + (counts >> 8) % asked;
    };
  }
  if (faults.lock_held_for != 0) {
    platform.on_pause = [&] {
      if (platform.pauses >= faults.lock_held_for) fs.lock_errors.erase(paths.back());
    };
  }
  const int status = orvanta::RunOrvanta(platform);
  platform.break_when = nullptr;
  platform.on_pause = nullptr;
  fs.short_read = nullptr;
  return status;
}

std::vector<std::string> ScreenRows(const orvanta::Screen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 25; ++row) rows.push_back(screen.RowText(row));
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string cfg = TakePart(input);
  std::string users = TakePart(input);
  const std::string log = TakePart(input);
  const std::string fault_list = TakePart(input);
  users += orvanta::fuzzing::ExpandCompactUsers(TakePart(input), users.size() / 315);

  FakePlatform platform;
  FakeFileSystem& fs = platform.fs;
  FaultsHeld held;
  const int status = RunWithFaults(platform, cfg, users, log, fault_list, true, &held);
  const std::vector<std::string> config = ConfigLines(cfg);
  const std::vector<std::string> paths = FaultPaths(config[2]);
  const std::map<std::string, std::string> before = {{std::string(kUsersPath), users},
                                                     {std::string(kLogPath), log},
                                                     {"KELVARO.CFG", cfg},
                                                     {"DISPLAY/BULLET1.BBS", "old plain\r\n"},
                                                     {"DISPLAY/BULLET1.CLR", "old colour\r\n"}};

  // Reads that give fewer bytes than asked read the same: the run ends as
  // it does without them, with the same files and screen.
  if (held.short_reads) {
    FakePlatform whole;
    ORVANTA_FUZZ_CHECK(RunWithFaults(whole, cfg, users, log, fault_list, false, nullptr) == status);
    ORVANTA_FUZZ_CHECK(whole.fs.files == fs.files);
    ORVANTA_FUZZ_CHECK(whole.final_screen && platform.final_screen &&
                       ScreenRows(*whole.final_screen) == ScreenRows(*platform.final_screen));
  }
  // The log read in parts side by side reads the same, but for when a
  // break comes, which the waits for the parts move.
  if (!held.a_break) {
    FakePlatform shared;
    const int processors = 2 + static_cast<int>(size % 3);
    ORVANTA_FUZZ_CHECK(RunWithFaults(shared, cfg, users, log, fault_list, true, nullptr, processors) == status);
    ORVANTA_FUZZ_CHECK(shared.fs.files == fs.files);
    ORVANTA_FUZZ_CHECK(shared.final_screen && platform.final_screen &&
                       ScreenRows(*shared.final_screen) == ScreenRows(*platform.final_screen));
  }

  // A run ends normally, after reporting an input, after a break, or with
  // a failure number: one of the faults', a partial user record (100), a
  // write past the budget (101), a path that cannot be (2, 3) or a folder
  // where a file should be (5).
  ORVANTA_FUZZ_CHECK(status == 0 || status == 2 || status == 3 || status == 5 || status == 6 || status == 100 ||
                     status == 101 || status == 255);
  // 100 is a partial user record that the scan had to read, and nothing
  // else: not a short read, which the reader goes on after.
  const orvanta::testing::PlainUsers plain_users = orvanta::testing::PlainUserScan(users, Cut(config[3]));
  if (status == 100) ORVANTA_FUZZ_CHECK(plain_users.PartialRecord);
  ORVANTA_FUZZ_CHECK(platform.final_screen.has_value());
  for (const auto& [path, count] : fs.open_count) ORVANTA_FUZZ_CHECK(count == 0);
  ORVANTA_FUZZ_CHECK(fs.locks_held.empty());

  // A break noticed at the closing message comes after the new pair is
  // in place, and leaves it there. The pair replaces the old bulletin under
  // the name it has, whatever case the configuration writes it in.
  const std::string plain_target = FoundTarget(paths[3], before);
  const std::string colour_target = FoundTarget(paths[4], before);
  const auto old_plain = before.find(plain_target);
  const bool plain_changed = fs.files.count(plain_target) != 0 &&
                             (old_plain == before.end() || old_plain->second != fs.files.at(plain_target));
  const bool complete =
      (status == 0 && LastLine(*platform.final_screen).starts_with(">  Everything ready! Have a nice day!")) ||
      (status == 255 && plain_changed);
  // Standard error holds whole lines of the run's own, with no control
  // character: one at least for every ending but a complete run, which
  // tells nothing but the hint at a configuration with LF line ends.
  const std::string& told = platform.standard_error;
  ORVANTA_FUZZ_CHECK(told.empty() || told.back() == '\n');
  for (std::size_t start = 0; start < told.size(); start = told.find('\n', start) + 1) {
    const std::string_view line = std::string_view(told).substr(start, told.find('\n', start) - start);
    ORVANTA_FUZZ_CHECK(line.starts_with("orvanta: "));
    for (const char c : line) ORVANTA_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  if (status == 0 && LastLine(*platform.final_screen).starts_with(">  Everything ready! Have a nice day!")) {
    ORVANTA_FUZZ_CHECK(told.empty() || told == "orvanta: KELVARO.CFG has LF line ends; it needs CR LF\n");
  } else {
    ORVANTA_FUZZ_CHECK(!told.empty());
  }
  for (const auto& [path, contents] : before) {
    ORVANTA_FUZZ_CHECK(fs.files.count(path) == 1);
    if (complete && (path == plain_target || path == colour_target)) continue;
    ORVANTA_FUZZ_CHECK(fs.files.at(path) == contents);
  }
  // Nothing else is left, but what the faults kept from being removed.
  for (const auto& [path, contents] : fs.files) {
    if (before.count(path) != 0 || fs.remove_errors.count(path) != 0) continue;
    ORVANTA_FUZZ_CHECK(complete && (path == plain_target || path == colour_target));
  }
  if (!complete) return 0;

  ORVANTA_FUZZ_CHECK(fs.files.count(plain_target) == 1 && fs.files.count(colour_target) == 1);
  CheckBulletin(fs.files.at(plain_target), fs.files.at(colour_target), config[0],
                orvanta::testing::PlainLogScan(log), plain_users);
  return 0;
}
