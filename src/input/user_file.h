#ifndef ORVANTA_INPUT_USER_FILE_H_
#define ORVANTA_INPUT_USER_FILE_H_

// SFUSERS.DAT, the host BBS's user file: 315-byte records, no header,
// record n at byte n * 315, numbers little-endian. Only these fields are
// read; all other bytes belong to the host BBS.
//
//   offset  size  field
//        0  1+n   UserName: length byte n (0-255), then n characters; a
//                 length that runs past offset 115 takes the bytes behind
//                 it, which always stay inside the record
//      116     4  UploadFiles    signed
//      120     4  DownloadFiles  signed
//      124     4  UploadKilos    signed
//      128     4  DownloadKilos  signed
//      132     2  Calls          signed (0xFFFF is -1)
//      310     2  Messages       unsigned (0xFFFF is 65535)

#include <cstdint>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "input/rankings.h"
#include "platform/files.h"

namespace orvanta {

/// Where the user file scan fails, as "Runtime error NNN at SSSS:OOOO."
/// shows it.
namespace site {
inline constexpr FailSite kUsersSize{0x0002, 0x0051, "cannot read"};
inline constexpr FailSite kUsersRead{0x0002, 0x0093, "cannot read"};
inline constexpr FailSite kUsersShort{0x0002, 0x00B4, "cannot read"};
inline constexpr FailSite kUsersClose{0x0002, 0x0118, "cannot close"};
}  // namespace site

/// Sums over the records read, with 32-bit two's-complement wrap.
struct UserTotals {
  std::int32_t TotalCalls = 0;
  std::int32_t TotalMessages = 0;
  std::int32_t TotalUploadFiles = 0;
  std::int32_t TotalDownloadFiles = 0;
  std::int32_t UserCount = 0;
};

/// Reads every record of `users` that `skip_list` does not name into
/// `totals` and `rankings`, and closes the file. `users_path` is what the
/// console names it. A failure ends the run with both holding what was read
/// before it.
void ScanUsers(std::unique_ptr<RecordFile> users, std::string_view users_path, std::string_view skip_list,
               Console& console, UserTotals* totals, Rankings* rankings);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_USER_FILE_H_
