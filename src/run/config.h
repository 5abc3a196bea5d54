#ifndef ORVANTA_RUN_CONFIG_H_
#define ORVANTA_RUN_CONFIG_H_

#include <memory>

#include "console/console.h"
#include "platform/files.h"
#include "platform/short_string.h"
#include "platform/text_reader.h"

namespace orvanta {

/// Where reading the configuration fails, as "Runtime error NNN at
/// SSSS:OOOO." shows it.
namespace site {
inline constexpr FailSite kConfigRead{0x0001, 0x00A6, "cannot read"};
inline constexpr FailSite kConfigClose{0x0001, 0x00D2, "cannot close"};
}  // namespace site

/// The four lines of the configuration file, unchanged.
struct Config {
  Str255 BbsName;
  Str255 WorkDir;
  Str255 DisplayBase;
  Str255 SkipList;
};

/// Reads the four lines of KELVARO.CFG into `config`; a file that cannot
/// be opened shows the help text and aborts the run.
void ReadConfig(FileSystem& files, Console& console, Config* config);

/// The two inputs, open from OpenInputs until their scans close them.
struct Inputs {
  Str255 UsersPath;
  Str255 LogPath;
  std::unique_ptr<RecordFile> Users;
  std::unique_ptr<TextReader> Log;
};

/// Builds the two input paths from the work directory and opens both
/// inputs for their scans; one that cannot be opened aborts the run.
Inputs OpenInputs(FileSystem& files, Console& console, const Config& config);

}  // namespace orvanta

#endif  // ORVANTA_RUN_CONFIG_H_
