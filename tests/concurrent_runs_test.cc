// Several runs at once on one BBS folder, as when every node runs its
// nightly event and the sysop starts one by hand, while a node shows the
// bulletin to callers: each run gets its turn, and a reader never finds a
// file of the pair missing or cut short.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/bulletin_test_fixture.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

// A bulletin from its first bytes to its last line.
bool IsWholeBulletin(const std::string& plain) {
  if (!plain.starts_with(" \xFA\xFA\xFA\xF6") || !plain.ends_with(".\r\n")) return false;
  const std::size_t last = plain.rfind("\r\n", plain.size() - 3);  // the line end before the last line
  return last != std::string::npos && std::string_view(plain).substr(last + 2).starts_with("Statistics updated at ");
}

// Reads both files of the pair over and over, as a node showing them does.
class Reader {
 public:
  explicit Reader(const TempDir& dir) : dir_(dir) {
    thread_ = std::thread([this] {
      while (!stop_) {
        Read("DISPLAY/BULLET1.BBS", false);
        Read("DISPLAY/BULLET1.CLR", true);
      }
    });
  }
  ~Reader() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  int reads = 0;
  std::vector<std::string> faults;  // "missing" or "cut short", with the file

 private:
  void Read(const std::string& relative, bool colour) {
    ++reads;
    std::ifstream in(dir_.path() + "/" + relative, std::ios::binary);
    if (!in) {
      faults.push_back(relative + " missing");
      return;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!IsWholeBulletin(colour ? WithoutEscapes(text.str()) : text.str())) faults.push_back(relative + " cut short");
  }

  const TempDir& dir_;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST(ConcurrentRuns, TakeTurnsWhileAReaderAlwaysFindsBothFilesWhole) {
  constexpr int kRounds = 3;
  constexpr int kRunsAtOnce = 6;
  TempDir dir;
  LayOutSample(dir);
  // A longer log, so that the runs are still going when the others start.
  const std::string log = dir.Read("WORK/CALLERS.LOG");
  std::string longer;
  for (int i = 0; i < 40; ++i) longer += log;
  dir.Write("WORK/CALLERS.LOG", longer);
  // The previous bulletin, whole, for the reader to find from the start.
  ASSERT_EQ(RunProgram(dir.path()).status, 0);

  // Where a file that is being read cannot be replaced, the runs take turns
  // all the same, but a reader that never stops would hold every one up.
  const std::string no_reader = LacksReplaceWhileRead();
  if (!no_reader.empty()) std::cout << "no reader: " << no_reader << "\n";
  std::optional<Reader> reader;
  if (no_reader.empty()) reader.emplace(dir);
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<RunningProgram>> runs;
    for (int i = 0; i < kRunsAtOnce; ++i) {
      runs.push_back(std::make_unique<RunningProgram>(dir.path(), RunningProgram::Output::kPipe));
    }
    for (auto& run : runs) {
      const ProgramResult result = run->Wait();
      EXPECT_EQ(result.status, 0) << "round " << round << "\n" << result.output;
    }
  }
  if (reader) {
    reader->Stop();
    EXPECT_GT(reader->reads, 0);
    EXPECT_TRUE(reader->faults.empty()) << reader->faults.size() << " of " << reader->reads
                                        << " reads failed, the first: " << reader->faults.front();
  }
  const std::string plain = dir.Read("DISPLAY/BULLET1.BBS");
  EXPECT_TRUE(IsWholeBulletin(plain));
  EXPECT_EQ(WithoutEscapes(dir.Read("DISPLAY/BULLET1.CLR")), plain) << "the pair is not one run's";
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

}  // namespace
}  // namespace orvanta::testing
