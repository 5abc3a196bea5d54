#include "tools/synthetic_bbs.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "input/callers_log.h"
#include "input/scan_test_fixture.h"

namespace orvanta {
namespace {

// The benchmark log is read as the host BBS's own: the head line's date in
// its columns, every call's hour and speed in theirs.
TEST(SyntheticCallersLog, ReadsAsTheHostBbsWritesItsLog) {
  std::string log;
  WriteSyntheticCallersLog(7, 5000, [&log](std::string_view bytes) { log += bytes; });
  const std::string head = log.substr(0, log.find('\r'));
  ASSERT_GE(head.size(), 56u);
  EXPECT_EQ(head.substr(48, 8), "12-01-26") << head;

  testing::ScanFixture scan;
  scan.OpenLog(log);
  ASSERT_EQ(scan.Run([](RunState& s) { ScanCallersLog(s); }), std::nullopt);
  const CallTally& tally = scan.state.tally;
  EXPECT_EQ(tally.SinceDate.view(), "12-01-26");
  EXPECT_GT(tally.CallCount, 100);
  EXPECT_EQ(std::accumulate(tally.HourCount.begin(), tally.HourCount.end(), 0), tally.CallCount)
      << "a call whose hour is not in its columns";
  EXPECT_GT(tally.Speed14400Count, 0) << "no speed above 14400 read from its columns";
}

}  // namespace
}  // namespace orvanta
