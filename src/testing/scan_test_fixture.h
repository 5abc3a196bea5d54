#ifndef ORVANTA_TESTING_SCAN_TEST_FIXTURE_H_
#define ORVANTA_TESTING_SCAN_TEST_FIXTURE_H_

#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/run_end.h"
#include "input/callers_log.h"
#include "input/user_file.h"
#include "platform/dos_error.h"
#include "platform/text_reader.h"
#include "testing/callers_log_markings.h"
#include "testing/fake_platform.h"

namespace orvanta::testing {

/// A console on a fake platform with the two inputs open, as OpenInputs
/// leaves them, for driving one scan.
class ScanFixture {
 public:
  static constexpr const char* kUsersPath = "WORK\\SFUSERS.DAT";
  static constexpr const char* kLogPath = "WORK\\CALLERS.LOG";

  ScanFixture() {
    platform.fs.AddDirectory("WORK");
    // Where the user file scan starts writing in a real run.
    console.Use(ConsoleColors::kStep);
    console.GotoXY(1, 8);
  }

  /// Opens the user file; the open's status.
  FileStatus OpenUsers(std::string contents) {
    platform.fs.AddFile(kUsersPath, std::move(contents));
    return platform.fs.OpenRecords(kUsersPath, NameMatch::kExact, &users_file);
  }

  /// Opens the log, read through a buffer of `buffer_size` bytes (a small
  /// one makes lines fall across refills); the open's status.
  FileStatus OpenLog(std::string contents, std::size_t buffer_size = TextReader::kDefaultBufferSize) {
    platform.fs.AddFile(kLogPath, std::move(contents));
    std::unique_ptr<SequentialFile> file;
    const FileStatus err = platform.fs.OpenSequential(kLogPath, NameMatch::kExact, &file);
    callers_log = std::make_unique<TextReader>(std::move(file), buffer_size);
    return err;
  }

  /// Runs `scan`; the exit status if it ended the run.
  template <typename Scan>
  std::optional<int> Run(Scan scan) {
    try {
      scan();
    } catch (const RunEnd& end) {
      return end.Status;
    }
    return std::nullopt;
  }

  /// The user file scan of the open user file into `totals` and `rankings`.
  std::optional<int> ScanUsers() {
    return Run([this] { orvanta::ScanUsers(std::move(users_file), kUsersPath, skip_list, console, &totals, &rankings); });
  }
  /// The callers log scan of the open log into `tally`, its search marking
  /// as the program's does or the way asked.
  std::optional<int> ScanLog() {
    return Run([this] { orvanta::ScanCallersLog(std::move(callers_log), kLogPath, console, &tally); });
  }
  std::optional<int> ScanLog(Marking marking) {
    return Run(
        [this, marking] { testing::ScanCallersLog(std::move(callers_log), kLogPath, console, &tally, marking); });
  }
  /// The callers log scan with `processors` to share the log out to, in
  /// parts as small as a line.
  std::optional<int> ScanLogInParts(int processors) {
    ShareTo(processors);
    return Run([this] { orvanta::ScanCallersLog(std::move(callers_log), kLogPath, console, platform.workers, &tally); });
  }
  std::optional<int> ScanLogInParts(int processors, Marking marking) {
    ShareTo(processors);
    return Run([this, marking] {
      testing::ScanCallersLog(std::move(callers_log), kLogPath, console, &tally, marking, platform.workers);
    });
  }
  void ShareTo(int processors) {
    platform.workers.processors = processors;
    platform.workers.least_bytes = 1;
  }

  /// A row of the console, trailing blanks dropped.
  std::string Row(int row) const {
    std::string text = console.screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  /// The whole console, row after row, so that wrapped text reads on.
  std::string ScreenText() const {
    std::string text;
    for (int row = 1; row <= Screen::kRows; ++row) text += console.screen().RowText(row);
    return text;
  }

  FakePlatform platform;
  Console console{platform};
  std::unique_ptr<RecordFile> users_file;
  std::unique_ptr<TextReader> callers_log;
  Str255 skip_list;
  UserTotals totals;
  Rankings rankings;
  CallTally tally;
};

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTING_SCAN_TEST_FIXTURE_H_
