#include "input/user_file.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "input/rankings.h"
#include "platform/dos_error.h"
#include "run/run_state.h"

namespace orvanta {
namespace {

// The record layout is described in user_file.h.
constexpr std::size_t kRecordSize = 315;

std::int64_t RecordOffset(std::int32_t record_number) {
  return static_cast<std::int64_t>(record_number) * static_cast<std::int64_t>(kRecordSize);
}

using RecordBytes = std::array<unsigned char, kRecordSize>;

std::uint32_t LittleEndian(const RecordBytes& bytes, std::size_t offset, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
  return value;
}

void DecodeUserRecord(const RecordBytes& bytes, UserRecord* user) {
  const char* name = reinterpret_cast<const char*>(bytes.data()) + 1;
  user->UserName.Clear();
  user->UserName.Append(std::string_view(name, bytes[0]));
  user->UploadFiles = static_cast<std::int32_t>(LittleEndian(bytes, 116, 4));
  user->DownloadFiles = static_cast<std::int32_t>(LittleEndian(bytes, 120, 4));
  user->UploadKilos = static_cast<std::int32_t>(LittleEndian(bytes, 124, 4));
  user->DownloadKilos = static_cast<std::int32_t>(LittleEndian(bytes, 128, 4));
  user->Calls = static_cast<std::int16_t>(LittleEndian(bytes, 132, 2));
  user->Messages = static_cast<std::uint16_t>(LittleEndian(bytes, 310, 2));
}

// Two's-complement addition that wraps instead of overflowing.
std::int32_t WrappingAdd(std::int32_t sum, std::int32_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(value));
}

void AddToTotals(UserTotals& totals, const UserRecord& user) {
  totals.TotalCalls = WrappingAdd(totals.TotalCalls, user.Calls);
  totals.TotalMessages = WrappingAdd(totals.TotalMessages, user.Messages);
  totals.TotalUploadFiles = WrappingAdd(totals.TotalUploadFiles, user.UploadFiles);
  totals.TotalDownloadFiles = WrappingAdd(totals.TotalDownloadFiles, user.DownloadFiles);
  totals.UserCount = WrappingAdd(totals.UserCount, 1);
}

// The skip test is a plain substring search: "#1 #26 #103" names 1, 2, 10,
// 26 and 103, as the sysops' lists have always been read.
bool IsSkipped(const Str255& skip_list, std::int32_t record_number) {
  char tag[16] = "#";
  const auto [end, ec] = std::to_chars(tag + 1, tag + sizeof tag, record_number);
  (void)ec;  // sixteen bytes hold any 32-bit number
  return skip_list.Contains(std::string_view(tag, static_cast<std::size_t>(end - tag)));
}

// The next record number after `record_number` that the skip list does
// not name; false when the numbers run out.
bool NextRecordNumber(const Str255& skip_list, std::int32_t* record_number) {
  do {
    if (*record_number == std::numeric_limits<std::int32_t>::max()) return false;
    ++*record_number;
  } while (IsSkipped(skip_list, *record_number));
  return true;
}

void ReadRecord(RunState& state, std::int32_t record_number, RecordBytes* bytes) {
  std::size_t got = 0;
  const int err =
      state.users_file->ReadAt(RecordOffset(record_number), reinterpret_cast<char*>(bytes->data()), kRecordSize, &got);
  if (err != dos::kOk) FailRun(state.console, err, site::kUsersRead);
  if (got != kRecordSize) FailRun(state.console, dos::kDiskRead, site::kUsersShort);
}

}  // namespace

void ScanUsers(RunState& state) {
  Console& console = state.console;
  console.Use(ConsoleColors::kStep);
  console.WriteLine({"\xFB  Processing ", state.UsersPath, ".."});
  console.WriteLine({">  Skipping records: ", state.config.SkipList, "."});

  ClearRankings(state.rankings);
  state.totals = UserTotals{};

  // The host BBS does not write its user file while the bulletin is made,
  // so its length is asked once.
  std::int64_t length = 0;
  if (int err = state.users_file->Size(&length); err != dos::kOk) FailRun(console, err, site::kUsersSize);

  RecordBytes bytes{};
  UserRecord user;
  std::int32_t record_number = -1;
  while (NextRecordNumber(state.config.SkipList, &record_number) &&
         RecordOffset(record_number) < length) {
    ShowRecordCounter(console, record_number);
    ReadRecord(state, record_number, &bytes);
    DecodeUserRecord(bytes, &user);
    AddToTotals(state.totals, user);
    RankUser(state.rankings, user);
  }

  const int err = state.users_file->Close();
  state.users_file.reset();
  if (err != dos::kOk) FailRun(console, err, site::kUsersClose);
}

}  // namespace orvanta
