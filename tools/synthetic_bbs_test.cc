#include "tools/synthetic_bbs.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "input/callers_log.h"
#include "testing/file_test_support.h"
#include "testing/scan_test_fixture.h"

namespace orvanta {
namespace {

// What the callers log scan makes of `write`'s log of `lines` lines.
template <typename Write>
CallTally ScannedLog(Write write, std::uint64_t lines, std::string* log) {
  write(7, lines, [log](std::string_view bytes) { *log += bytes; });
  testing::ScanFixture scan;
  EXPECT_EQ(scan.OpenLog(*log), dos::kOk);
  EXPECT_EQ(scan.ScanLog(), std::nullopt);
  return scan.tally;
}

// The benchmark log is read as the host BBS's own: the head line's date in
// its columns, every call's hour and speed in theirs.
TEST(SyntheticCallersLog, ReadsAsTheHostBbsWritesItsLog) {
  std::string log;
  const CallTally tally = ScannedLog(WriteSyntheticCallersLog, 5000, &log);
  const std::string head = log.substr(0, log.find('\r'));
  ASSERT_GE(head.size(), 56u);
  EXPECT_EQ(head.substr(48, 8), "12-01-26") << head;
  EXPECT_EQ(tally.SinceDate.view(), "12-01-26");
  EXPECT_GT(tally.CallCount, 100);
  EXPECT_EQ(std::accumulate(tally.HourCount.begin(), tally.HourCount.end(), 0), tally.CallCount)
      << "a call whose hour is not in its columns";
  EXPECT_GT(tally.Speed14400Count, 0) << "no speed above 14400 read from its columns";
}

// The dense log: every line after the head a call or a line that raises
// one activity counter, a quarter of them calls.
TEST(SyntheticCallersLog, DenseLogIsCallsAndActivitiesOnly) {
  std::string log;
  const CallTally t = ScannedLog(WriteDenseCallersLog, 4000, &log);
  EXPECT_EQ(t.SinceDate.view(), "12-01-26");
  EXPECT_EQ(t.CallCount, 1000);
  const std::int32_t activities = t.ErrorCorrectionCount + t.AnsiCount + t.BadPasswordCount +
                                  t.PasswordChangeCount + t.BulletinCount + t.PublicMessageCount + t.MailCount +
                                  t.ChatRequestCount + t.CommentCount + t.DownloadCount + t.UploadCount +
                                  t.DoorCount + t.QuestionnaireCount + t.NewUserCount;
  EXPECT_EQ(activities, 3000);
}

}  // namespace
}  // namespace orvanta
