#ifndef ORVANTA_INPUT_CALLERS_LOG_H_
#define ORVANTA_INPUT_CALLERS_LOG_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "platform/short_string.h"
#include "platform/text_reader.h"

namespace orvanta {

/// What the callers log scan gathers. Every counter is 32-bit, so a log of
/// more than 32,767 calls counts them all.
struct CallTally {
  Str255 SinceDate;  // at most 8 characters
  std::array<std::int32_t, 24> HourCount{};
  std::int32_t CallCount = 0;
  std::int32_t Speed1200Count = 0;
  std::int32_t Speed2400Count = 0;
  std::int32_t Speed9600Count = 0;
  std::int32_t Speed14400Count = 0;
  std::int32_t ErrorCorrectionCount = 0;
  std::int32_t LocalCount = 0;
  std::int32_t AnsiCount = 0;
  std::int32_t BadPasswordCount = 0;
  std::int32_t PasswordChangeCount = 0;
  std::int32_t BulletinCount = 0;
  std::int32_t PublicMessageCount = 0;
  std::int32_t MailCount = 0;
  std::int32_t ChatRequestCount = 0;
  std::int32_t CommentCount = 0;
  std::int32_t DownloadCount = 0;
  std::int32_t UploadCount = 0;
  std::int32_t DoorCount = 0;
  std::int32_t QuestionnaireCount = 0;
  std::int32_t NewUserCount = 0;
};

/// Reads `log` into `tally` and closes it; `log_path` is what the console
/// names it.
void ScanCallersLog(std::unique_ptr<TextReader> log, std::string_view log_path, Console& console, CallTally* tally);

}  // namespace orvanta

#endif  // ORVANTA_INPUT_CALLERS_LOG_H_
