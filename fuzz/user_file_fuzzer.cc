// Drives the user file scan with any bytes: the first line (up to a LF) is
// the skip list, the rest the user file: its bytes as they stand, then,
// behind the marker below, records in the compact form of
// compact_users.h, so that the tables fill. Whatever the bytes, the scan
// ends normally or through the run's own failure, and the totals and all
// six rankings are those that a plain reading of the record layout gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/compact_users.h"
#include "fuzz/fuzz_targets_common.h"
#include "input/user_file.h"
#include "testing/fake_platform.h"
#include "testing/plain_user_scan.h"

namespace {

void CheckRanking(const orvanta::Ranking& ranking) {
  for (std::size_t i = 0; i < ranking.size(); ++i) {
    ORVANTA_FUZZ_CHECK(ranking[i].Value >= 0);
    ORVANTA_FUZZ_CHECK(ranking[i].Value > 0 || ranking[i].UserName.empty());
    if (i > 0) ORVANTA_FUZZ_CHECK(ranking[i - 1].Value >= ranking[i].Value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lf = input.find('\n');
  const std::string_view skip_list = lf == std::string_view::npos ? std::string_view() : input.substr(0, lf);
  std::string_view rest = lf == std::string_view::npos ? input : input.substr(lf + 1);
  constexpr std::string_view kMarker = "\n=====\n";
  const std::size_t marker = rest.find(kMarker);
  std::string users(rest.substr(0, marker));
  if (marker != std::string_view::npos) {
    users += orvanta::fuzzing::ExpandCompactUsers(rest.substr(marker + kMarker.size()), users.size() / 315);
  }

  orvanta::FakePlatform platform;
  platform.fs.AddFile("SFUSERS.DAT", users);
  orvanta::Console console(platform);
  const orvanta::Str255 kept_skip_list(skip_list);
  std::unique_ptr<orvanta::RecordFile> file;
  ORVANTA_FUZZ_CHECK(platform.fs.OpenRecords("SFUSERS.DAT", orvanta::NameMatch::kExact, &file) == 0);

  orvanta::UserTotals totals;
  orvanta::Rankings rankings;
  int status = -1;
  try {
    orvanta::ScanUsers(std::move(file), "SFUSERS.DAT", kept_skip_list, console, &totals, &rankings);
  } catch (const orvanta::RunEnd& end) {
    status = end.Status;
  }
  // A partial record is the only way the scan can fail here.
  const orvanta::testing::PlainUsers plain = orvanta::testing::PlainUserScan(users, kept_skip_list);
  ORVANTA_FUZZ_CHECK(status == (plain.PartialRecord ? 100 : -1));
  ORVANTA_FUZZ_CHECK(orvanta::testing::UsersText(totals, rankings) ==
                     orvanta::testing::UsersText(plain.Totals, plain.Ranked));
  ORVANTA_FUZZ_CHECK(totals.UserCount >= 0 &&
                     static_cast<std::size_t>(totals.UserCount) <= users.size() / 315);
  for (const orvanta::RankedField& field : orvanta::kRankedFields) CheckRanking(rankings.*field.Entries);
  return 0;
}
