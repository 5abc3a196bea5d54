#ifndef ORVANTA_RUN_RUN_STATE_H_
#define ORVANTA_RUN_RUN_STATE_H_

#include <array>
#include <cstdint>
#include <memory>

#include "output/display_pair.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/short_string.h"
#include "platform/text_reader.h"
#include "run/console.h"

namespace orvanta {

/// The date and time read once at the start of the run.
struct RunStamp {
  std::uint16_t Year = 0;
  std::uint16_t Month = 1;
  std::uint16_t Day = 1;
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
};

/// The four lines of the configuration file, unchanged.
struct Config {
  Str255 BbsName;
  Str255 WorkDir;
  Str255 DisplayBase;
  Str255 SkipList;
};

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

/// Sums over the records read, with 32-bit two's-complement wrap.
struct UserTotals {
  std::int32_t TotalCalls = 0;
  std::int32_t TotalMessages = 0;
  std::int32_t TotalUploadFiles = 0;
  std::int32_t TotalDownloadFiles = 0;
  std::int32_t UserCount = 0;
};

/// One place of a ranking. Each field is widened into `Value` as its own
/// type says (with sign for calls and the 32-bit fields, without for
/// messages), which keeps every ranking's order.
struct RankEntry {
  std::int32_t Value = 0;
  Str255 UserName;
};

/// Fifteen entries, descending; earlier arrivals first among equals.
using Ranking = std::array<RankEntry, 15>;

struct Rankings {
  Ranking TopCallers;
  Ranking TopWriters;
  Ranking TopUploadFiles;
  Ranking TopUploadKilos;
  Ranking TopDownloadFiles;
  Ranking TopDownloadKilos;
};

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

/// Everything one run shares, owned by the run driver and handed to each
/// phase. Each value is filled once by its phase and only read afterwards.
struct RunState {
  explicit RunState(Platform& p) : platform(p), console(p) {}

  Platform& platform;
  Console console;

  RunStamp stamp;
  Str255 EscPrefix;
  Config config;
  Str255 UsersPath;
  Str255 LogPath;

  /// The inputs, open from OpenInputs until their scans close them.
  std::unique_ptr<RecordFile> users_file;
  std::unique_ptr<TextReader> callers_log;

  UserTotals totals;
  Rankings rankings;
  CallTally tally;

  DisplayPair display;
};

}  // namespace orvanta

#endif  // ORVANTA_RUN_RUN_STATE_H_
