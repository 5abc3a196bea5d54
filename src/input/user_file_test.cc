/*
 * Scans user files built as strings and checks what the scan leaves behind: totals, rankings,
 * console rows and the error number that ended the run. Each test opens its file through a fixture
 * before it scans, since ScanUsers takes the open file over and closes it. An empty result from
 * the run means it ended normally; a number is the runtime error. Faults are planted in the
 * fixture's file system by path, so read and close failures can be told apart by the address on
 * the screen.
 */
#include "input/user_file.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/file_test_support.h"
#include "testing/scan_test_fixture.h"
#include "tools/user_source.h"

namespace orvanta {
namespace {

using testing::ScanFixture;

// A user file of `count` records; record n has n calls, so TotalCalls
// tells which records were read.
std::string NumberedUsers(int count) {
  std::string file;
  for (int n = 0; n < count; ++n) {
    UserRecord user;
    user.UserName = Str255("USER " + std::to_string(n));
    // Calls is a signed 16-bit field, so the count equals the record number only up to 32767; the
    // largest file built here has 1300 records.
    user.Calls = static_cast<std::int16_t>(n);
    file += EncodeUserRecord(user);
  }
  return file;
}

// UserCount and TotalCalls are needed together: record 0 has no calls, so only the count shows
// whether it was read, while the sum shows which of the others were.
TEST(ScanUsers, SkipsEveryRecordWhoseTagTheSkipListHolds) {
  const struct Case {
    const char* name;
    const char* skip_list;
    int records;
    std::set<int> skipped;
    const char* last_counter;  // row 4 from column 50, trailing blank dropped
  } cases[] = {
      {"tags found inside longer numbers", "#1 #26 #103", 200, {1, 2, 10, 26, 103}, " Processing record #199.."},
      {"empty list", "", 20, {}, " Processing record #19.."},
      {"numbers without #", "1 2 3 26", 20, {}, " Processing record #19.."},
      {"first record", "#0", 5, {0}, " Processing record #4.."},
      {"last record", "#4", 5, {4}, " Processing record #3.."},
      {"last records, and beyond the end", "#3#4#50", 5, {3, 4}, " Processing record #2.."},
      {"separators play no part", "x#7,#1y", 12, {1, 7}, " Processing record #11.."},
      {"every record", "#0#1#2", 3, {0, 1, 2}, ""},
      {"a leading zero names record 0 alone", "#05", 8, {0}, " Processing record #7.."},
      {"a tag named twice, and inside another", "#2 #20 #2", 25, {2, 20}, " Processing record #24.."},
      {"digits beyond the largest record number", "#21474836479", 3, {2}, " Processing record #1.."},
      {"every digit, first and later", "#1204 #3 #56 #789 #90", 1300, {1, 12, 120, 1204, 3, 5, 56, 7, 78, 789, 9, 90},
       " Processing record #1299.."},
      {"a digit's neighbours end a number", "#4/2 #6:3", 70, {4, 6}, " Processing record #69.."},
  };
  for (const Case& c : cases) {
    ScanFixture f;
    f.skip_list = c.skip_list;
    ASSERT_EQ(f.OpenUsers(NumberedUsers(c.records)), dos::kOk);
    EXPECT_EQ(f.ScanUsers(), std::nullopt) << c.name;
    std::int32_t calls = 0;
    // The expected sum leaves out the skipped numbers: for "#4" over 5 records it is 0+1+2+3 = 6,
    // with a user count of 4.
    for (int n = 0; n < c.records; ++n) calls += c.skipped.count(n) ? 0 : n;
    EXPECT_EQ(f.totals.UserCount, c.records - static_cast<int>(c.skipped.size())) << c.name;
    EXPECT_EQ(f.totals.TotalCalls, calls) << c.name;
    // The start is capped at the row's length because substr throws beyond it. When every record
    // is skipped no counter is written, the row is short, and the result is the expected empty
    // text.
    EXPECT_EQ(f.Row(4).substr(std::min<std::size_t>(49, f.Row(4).size())), c.last_counter) << c.name;
    EXPECT_EQ(f.Row(9), ">  Skipping records: " + std::string(c.skip_list) + ".") << c.name;
  }
}

// A list of more numbers than a kept string has characters is cut, as
// every kept string is, before its numbers are gathered.
TEST(ScanUsers, ASkipListLongerThanAKeptStringIsReadToItsCut) {
  // 34 tags of 10 numbers each, 374 characters: the cut falls in the 24th
  // tag, behind its "#1"; then "#5", beyond the cut.
  std::string skip_list;
  for (int i = 0; i < 34; ++i) skip_list += "#1234567890";
  skip_list += "#5";
  ScanFixture f;
  ASSERT_EQ(f.OpenUsers(NumberedUsers(8)), dos::kOk);
  const auto status = f.Run([&] {
    // The list goes in whole, so the cut is made inside ScanUsers, where it becomes a Str255: 23
    // whole tags take 253 characters and "#1" the last two. The file object is moved because the
    // scan owns and closes it.
    ScanUsers(std::move(f.users_file), f.kUsersPath, skip_list, f.console, &f.totals, &f.rankings);
  });
  EXPECT_EQ(status, std::nullopt);
  EXPECT_EQ(f.totals.UserCount, 7) << "record 1 skipped, record 5 beyond the cut read";
}

// The values go through the encoded record and back, so both the signedness of each field as it is
// decoded and the width of the sums are tested.
TEST(ScanUsers, AddsEachFieldWithItsSignednessAndWraps) {
  auto user = [](std::int16_t calls, std::uint16_t messages, std::int32_t up, std::int32_t down) {
    UserRecord u;
    u.Calls = calls;
    u.Messages = messages;
    u.UploadFiles = up;
    u.DownloadFiles = down;
    // Set in each user so that a scan adding kilobytes to a file total would miss the expected
    // sums.
    u.UploadKilos = 1'000'000;  // no kilobyte sums
    return u;
  };
  const struct Case {
    const char* name;
    std::vector<UserRecord> users;
    // In member order: calls, messages, uploads, downloads, users. In the first case -1 + 5 gives
    // 4 calls and 65535 + 1 gives 65536 messages.
    UserTotals expected;
  } cases[] = {
      {"calls 0xFFFF is -1, messages 0xFFFF is 65535",
       {user(static_cast<std::int16_t>(0xFFFF), 0xFFFF, 0, 0), user(5, 1, 0, 0)},
       {4, 65536, 0, 0, 2}},
      {"16-bit edges", {user(INT16_MIN, 0x8000, 0, 0), user(INT16_MAX, 0x7FFF, 0, 0)}, {-1, 65535, 0, 0, 2}},
      {"32-bit sums wrap past the largest value",
       {user(0, 0, INT32_MAX, INT32_MIN), user(0, 0, 1, -1)},
       {0, 0, INT32_MIN, INT32_MAX, 2}},
      {"negative file counts lower the sums", {user(0, 0, -7, -8), user(0, 0, 2, 3)}, {0, 0, -5, -5, 2}},
  };
  for (const Case& c : cases) {
    ScanFixture f;
    std::string file;
    for (const UserRecord& u : c.users) file += EncodeUserRecord(u);
    ASSERT_EQ(f.OpenUsers(file), dos::kOk);
    ASSERT_EQ(f.ScanUsers(), std::nullopt) << c.name;
    const UserTotals& t = f.totals;
    EXPECT_EQ(t.TotalCalls, c.expected.TotalCalls) << c.name;
    EXPECT_EQ(t.TotalMessages, c.expected.TotalMessages) << c.name;
    EXPECT_EQ(t.TotalUploadFiles, c.expected.TotalUploadFiles) << c.name;
    EXPECT_EQ(t.TotalDownloadFiles, c.expected.TotalDownloadFiles) << c.name;
    EXPECT_EQ(t.UserCount, c.expected.UserCount) << c.name;
  }
}

TEST(ScanUsers, ReadsTheNameAsItsLengthByteSays) {
  ScanFixture f;
  // The name is damaged after encoding, because the length byte has to claim more than the 115
  // characters that fit before the counts.
  std::string overlong = EncodeUserRecord(UserRecord{});
  overlong[0] = static_cast<char>(255);  // runs over the counts to offset 255
  for (std::size_t i = 1; i <= 115; ++i) overlong[i] = 'A';
  // This is the low byte of the little-endian count; the high byte at 133 is still zero, so the
  // record has 9 calls. It ranks above the second record's 4, which fixes the order checked below.
  overlong[132] = 9;  // Calls, inside the name too
  UserRecord empty_name;
  empty_name.Calls = 4;
  ASSERT_EQ(f.OpenUsers(overlong + EncodeUserRecord(empty_name)), dos::kOk);
  ASSERT_EQ(f.ScanUsers(), std::nullopt);

  const Ranking& callers = f.rankings.TopCallers;
  EXPECT_EQ(callers[0].Value, 9);
  EXPECT_EQ(callers[0].UserName.view(), std::string_view(overlong).substr(1, 255));
  EXPECT_EQ(callers[1].Value, 4);
  // An empty name alone would look like a cleared entry; the value 4 above shows that a nameless
  // user is ranked.
  EXPECT_EQ(callers[1].UserName, "");
  EXPECT_EQ(f.totals.UserCount, 2);
}

// Covers both ways to read nothing: an empty file, and a file whose single record is skipped.
TEST(ScanUsers, NoRecordReadLeavesEverythingCleared) {
  for (const char* skip_list : {"", "#0"}) {
    ScanFixture f;
    f.skip_list = skip_list;
    // Stale values are planted so that the zeros below can only come from the scan clearing its
    // outputs before it reads.
    f.rankings.TopWriters[0] = RankEntry{3, "stale"};
    f.totals.UserCount = 7;
    // Tests the first character of the list: "" gets the empty file, "#0" gets one record.
    ASSERT_EQ(f.OpenUsers(*skip_list ? NumberedUsers(1) : ""), dos::kOk);
    ASSERT_EQ(f.ScanUsers(), std::nullopt) << skip_list;
    // The row equals its own first 49 characters only if nothing stands from column 50 on, where
    // the counter goes.
    EXPECT_EQ(f.Row(4), f.Row(4).substr(0, 49)) << "no record counter with " << skip_list;
    EXPECT_EQ(f.totals.UserCount, 0);
    EXPECT_EQ(f.totals.TotalCalls, 0);
    EXPECT_EQ(f.rankings.TopWriters[0].Value, 0);
    EXPECT_EQ(f.rankings.TopWriters[0].UserName, "");
    // The file is closed even when no record was read.
    EXPECT_EQ(f.platform.fs.open_count[ScanFixture::kUsersPath], 0);
  }
}

// Record 32769 starts at byte 10322235, so neither the record number nor its offset fits in 16
// signed bits. Zero bytes decode as users with an empty name and zero counts.
TEST(ScanUsers, ReadsPastRecord32767ToTheLastWholeRecord) {
  ScanFixture f;
  ASSERT_EQ(f.OpenUsers(std::string(32770 * 315, '\0')), dos::kOk);
  ASSERT_EQ(f.ScanUsers(), std::nullopt);
  EXPECT_EQ(f.totals.UserCount, 32770);
  EXPECT_EQ(f.Row(4).substr(49), " Processing record #32769..");
}

// The file is 3250 bytes long and record 10 starts at 3150, so the loop enters it and gets 100
// bytes instead of 315. The run fails before that record is decoded, which leaves the ten whole
// ones in the totals.
TEST(ScanUsers, APartialRecordEndsTheRunWith100AfterTheWholeOnes) {
  ScanFixture f;
  ASSERT_EQ(f.OpenUsers(NumberedUsers(10) + std::string(100, 'x')), dos::kOk);
  EXPECT_EQ(f.ScanUsers(), 100);
  EXPECT_EQ(f.totals.UserCount, 10);
  // The partial record's counter is shown, and the failure follows it.
  EXPECT_NE(f.ScreenText().find(" Processing record #10.. Runtime error 100 at 0002:00B4."), std::string::npos);
}

// With records 1 and 10 skipped, the next candidate is 11 at byte 3465, beyond the 3250 bytes of
// the file, so the short record is never read. Nine of the ten whole records remain.
TEST(ScanUsers, APartialRecordThatIsSkippedEndsTheScanNormally) {
  ScanFixture f;
  f.skip_list = "#10";  // names record 1 too
  ASSERT_EQ(f.OpenUsers(NumberedUsers(10) + std::string(100, 'x')), dos::kOk);
  EXPECT_EQ(f.ScanUsers(), std::nullopt);
  EXPECT_EQ(f.totals.UserCount, 9);
}

TEST(ScanUsers, FileFailuresEndTheRunWithTheirNumber) {
  {
    ScanFixture f;
    ASSERT_EQ(f.OpenUsers(NumberedUsers(3)), dos::kOk);
    f.platform.fs.read_errors["WORK/SFUSERS.DAT"] = dos::kAccessDenied;
    EXPECT_EQ(f.ScanUsers(), 5);
    // The first read fails before anything is added to the totals.
    EXPECT_EQ(f.totals.UserCount, 0);
    EXPECT_NE(f.ScreenText().find("Runtime error 005 at 0002:0093."), std::string::npos);
  }
  {
    ScanFixture f;
    ASSERT_EQ(f.OpenUsers(NumberedUsers(3)), dos::kOk);
    f.platform.fs.close_errors["WORK/SFUSERS.DAT"] = 6;
    EXPECT_EQ(f.ScanUsers(), 6);
    // The close comes after the loop, so all three records are already counted when it fails.
    EXPECT_EQ(f.totals.UserCount, 3);
    EXPECT_NE(f.ScreenText().find("Runtime error 006 at 0002:0118."), std::string::npos);
  }
}

}  // namespace
}  // namespace orvanta
