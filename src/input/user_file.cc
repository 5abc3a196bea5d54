#include "input/user_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "input/rankings.h"
#include "input/wrapping_add.h"
#include "platform/dos_error.h"

namespace orvanta {
namespace {

// The record layout is described in user_file.h.
constexpr std::size_t kRecordSize = 315;

std::int64_t RecordOffset(std::int32_t record_number) {
  return static_cast<std::int64_t>(record_number) * static_cast<std::int64_t>(kRecordSize);
}

using RecordBytes = std::span<const unsigned char, kRecordSize>;

// A little-endian field of the record; loaded whole on a little-endian
// machine, as every build runs on.
template <typename Unsigned>
Unsigned LittleEndian(RecordBytes bytes, std::size_t offset) {
  Unsigned value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, bytes.data() + offset, sizeof value);
  } else {
    for (std::size_t i = sizeof value; i-- > 0;) value = static_cast<Unsigned>(value << 8 | bytes[offset + i]);
  }
  return value;
}

// Every field but the name, which only a user that the rankings take needs.
void DecodeUserNumbers(RecordBytes bytes, UserRecord* user) {
  user->UploadFiles = static_cast<std::int32_t>(LittleEndian<std::uint32_t>(bytes, 116));
  user->DownloadFiles = static_cast<std::int32_t>(LittleEndian<std::uint32_t>(bytes, 120));
  user->UploadKilos = static_cast<std::int32_t>(LittleEndian<std::uint32_t>(bytes, 124));
  user->DownloadKilos = static_cast<std::int32_t>(LittleEndian<std::uint32_t>(bytes, 128));
  user->Calls = static_cast<std::int16_t>(LittleEndian<std::uint16_t>(bytes, 132));
  user->Messages = static_cast<std::uint16_t>(LittleEndian<std::uint16_t>(bytes, 310));
}

void DecodeUserName(RecordBytes bytes, UserRecord* user) {
  const char* name = reinterpret_cast<const char*>(bytes.data()) + 1;
  user->UserName.Clear();
  user->UserName.Append(std::string_view(name, bytes[0]));
}

void AddToTotals(UserTotals& totals, const UserRecord& user) {
  totals.TotalCalls = WrappingAdd(totals.TotalCalls, user.Calls);
  totals.TotalMessages = WrappingAdd(totals.TotalMessages, user.Messages);
  totals.TotalUploadFiles = WrappingAdd(totals.TotalUploadFiles, user.UploadFiles);
  totals.TotalDownloadFiles = WrappingAdd(totals.TotalDownloadFiles, user.DownloadFiles);
  totals.UserCount = WrappingAdd(totals.UserCount, 1);
}

// The skip test is a substring search: "#1 #26 #103" names 1, 2, 10, 26
// and 103, as the sysops' lists have always been read. So each "#" of the
// list names every number that the digits behind it begin with, written
// without leading zeros: "#05" names 0 alone. The numbers are gathered
// once, as searching the list for every record was a tenth of the scan.
class SkippedRecords {
 public:
  /// A kept string, so that the table below has room for every number.
  explicit SkippedRecords(const Str255& list) {
    const std::string_view skip_list = list.view();
    for (std::size_t tag = skip_list.find('#'); tag != std::string_view::npos; tag = skip_list.find('#', tag + 1)) {
      std::int64_t number = 0;
      for (std::size_t i = tag + 1; i < skip_list.size() && skip_list[i] >= '0' && skip_list[i] <= '9'; ++i) {
        number = number * 10 + (skip_list[i] - '0');
        if (number > std::numeric_limits<std::int32_t>::max()) break;
        numbers_[count_++] = static_cast<std::int32_t>(number);
        if (number == 0) break;
      }
    }
    std::sort(numbers_.begin(), numbers_.begin() + static_cast<std::ptrdiff_t>(count_));
  }

  /// Whether the list names `record_number`; asked in rising order.
  bool Names(std::int32_t record_number) {
    while (next_ < count_ && numbers_[next_] < record_number) ++next_;
    return next_ < count_ && numbers_[next_] == record_number;
  }

 private:
  // One number at most for each digit of the list, which holds at most
  // Str255::kCapacity characters.
  std::array<std::int32_t, Str255::kCapacity> numbers_{};
  std::size_t count_ = 0;
  std::size_t next_ = 0;
};

// The next record number after `record_number` that the skip list does
// not name; false when the numbers run out.
bool NextRecordNumber(SkippedRecords& skipped, std::int32_t* record_number) {
  do {
    if (*record_number == std::numeric_limits<std::int32_t>::max()) return false;
    ++*record_number;
  } while (skipped.Names(*record_number));
  return true;
}

// The record where the user file `users_path` keeps it, valid until the
// next read. A record cut short is named as the file layer names the file.
RecordBytes ReadRecord(RecordFile& users, std::string_view users_path, Console& console, std::int32_t record_number) {
  std::string_view bytes;
  const FileStatus err = users.ReadInPlace(RecordOffset(record_number), kRecordSize, &bytes);
  FailRunOnError(console, err, site::kUsersRead);
  if (bytes.size() != kRecordSize) [[unlikely]] {
    FailRun(console, dos::kDiskRead, site::kUsersShort, users.Name().empty() ? users_path : users.Name(),
            "the file ends inside a record: its size is no multiple of 315 bytes");
  }
  return RecordBytes(reinterpret_cast<const unsigned char*>(bytes.data()), kRecordSize);
}

}  // namespace

void ScanUsers(std::unique_ptr<RecordFile> users, std::string_view users_path, std::string_view skip_list,
               Console& console, UserTotals* totals, Rankings* rankings) {
  console.Use(ConsoleColors::kStep);
  console.WriteLine({"\xFB  Processing ", users_path, ".."});
  console.WriteLine({">  Skipping records: ", skip_list, "."});

  ClearRankings(*rankings);
  *totals = UserTotals{};

  // The host BBS does not write its user file while the bulletin is made,
  // so its length is asked once.
  std::int64_t length = 0;
  FailRunOnError(console, users->Size(&length), site::kUsersSize);

  UserRecord user;
  std::int32_t record_number = -1;
  // A list longer than a kept string is read, like any, to its 255th
  // character.
  SkippedRecords skipped{Str255(skip_list)};
  while (NextRecordNumber(skipped, &record_number) &&
         RecordOffset(record_number) < length) {
    ShowRecordCounter(console, record_number);
    const RecordBytes bytes = ReadRecord(*users, users_path, console, record_number);
    DecodeUserNumbers(bytes, &user);
    AddToTotals(*totals, user);
    if (EntersRankings(*rankings, user)) {
      DecodeUserName(bytes, &user);
      RankUser(*rankings, user);
    }
  }

  const FileStatus err = users->Close();
  users.reset();
  FailRunOnError(console, err, site::kUsersClose);
}

}  // namespace orvanta
