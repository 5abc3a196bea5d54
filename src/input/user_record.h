#ifndef ORVANTA_INPUT_USER_RECORD_H_
#define ORVANTA_INPUT_USER_RECORD_H_

#include <cstdint>

#include "platform/short_string.h"

namespace orvanta {

/// The fields of one user file record that the run reads.
struct UserRecord {
  Str255 UserName;
  std::int32_t UploadFiles = 0;
  std::int32_t DownloadFiles = 0;
  std::int32_t UploadKilos = 0;
  std::int32_t DownloadKilos = 0;
  std::int16_t Calls = 0;
  std::uint16_t Messages = 0;
};

}  // namespace orvanta

#endif  // ORVANTA_INPUT_USER_RECORD_H_
