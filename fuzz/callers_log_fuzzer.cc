// Drives the callers log scan with any bytes as the log. Whatever the
// bytes, the scan ends normally, with the tally that a plain scan of each
// line gives, and the tally stays consistent: no hour counts more calls
// than there are, and the start date fits its 8 characters.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

#include "fuzz/fuzz_targets_common.h"
#include "input/callers_log.h"
#include "input/plain_log_scan.h"
#include "platform/fake_platform.h"
#include "run/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvanta::FakePlatform platform;
  platform.fs.AddFile("CALLERS.LOG", std::string(reinterpret_cast<const char*>(data), size));
  orvanta::RunState state(platform);
  state.LogPath = "CALLERS.LOG";
  std::unique_ptr<orvanta::SequentialFile> file;
  ORVANTA_FUZZ_CHECK(platform.fs.OpenSequential("CALLERS.LOG", orvanta::NameMatch::kExact, &file) == 0);
  // A small buffer, so that lines fall across refills.
  state.callers_log = std::make_unique<orvanta::TextReader>(std::move(file), 61);

  orvanta::ScanCallersLog(state);  // nothing in a log's content ends the run

  const orvanta::CallTally& tally = state.tally;
  const std::string_view log(reinterpret_cast<const char*>(data), size);
  ORVANTA_FUZZ_CHECK(orvanta::testing::TallyText(tally) ==
                     orvanta::testing::TallyText(orvanta::testing::PlainLogScan(log)));
  ORVANTA_FUZZ_CHECK(tally.SinceDate.size() <= 8);
  ORVANTA_FUZZ_CHECK(tally.CallCount >= 0);
  const std::int64_t hours = std::accumulate(tally.HourCount.begin(), tally.HourCount.end(), std::int64_t{0});
  ORVANTA_FUZZ_CHECK(hours <= tally.CallCount);
  ORVANTA_FUZZ_CHECK(tally.LocalCount <= tally.CallCount);
  // At most two speed substrings count for one call; the merge moves the
  // slow ones to 2400.
  const std::int64_t calls = tally.CallCount;
  ORVANTA_FUZZ_CHECK(std::int64_t{tally.Speed1200Count} + tally.Speed2400Count <= 3 * calls);
  ORVANTA_FUZZ_CHECK(tally.Speed14400Count <= 2 * calls);
  ORVANTA_FUZZ_CHECK(tally.Speed14400Count == 0 || tally.Speed1200Count == 0);
  ORVANTA_FUZZ_CHECK(tally.MailCount >= 0 && tally.AnsiCount >= 0);
  ORVANTA_FUZZ_CHECK(state.callers_log == nullptr);
  return 0;
}
