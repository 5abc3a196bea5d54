// Drives the callers log scan with any bytes: the first two (little-endian)
// give the reader's buffer size less one, from 1 byte to 64 KB, the rest is
// the log. The log is scanned through that buffer and through the real one,
// each with every way of marking the machine runs, and through that buffer
// in two to four parts read side by side, and every scan ends normally
// with the tally that a plain scan of each line gives.
// The tally also stays consistent: no hour counts more calls than there
// are, and the start date fits its 8 characters.
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>

#include "fuzz/fuzz_targets_common.h"
#include "input/callers_log.h"
#include "platform/text_reader.h"
#include "testing/plain_log_scan.h"
#include "testing/scan_test_fixture.h"

namespace {

using orvanta::TextReader;

void CheckConsistent(const orvanta::CallTally& tally) {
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
}

// The tally of one scan of `log` through a buffer of `buffer_size` bytes,
// in parts where `processors` are more than one.
orvanta::CallTally ScanTally(std::string_view log, std::size_t buffer_size, orvanta::testing::Marking marking,
                             int processors = 1) {
  orvanta::testing::ScanFixture scan;
  ORVANTA_FUZZ_CHECK(scan.OpenLog(std::string(log), buffer_size) == 0);

  // Nothing in a log's content ends the run.
  ORVANTA_FUZZ_CHECK(!scan.ScanLogInParts(processors, marking).has_value());

  ORVANTA_FUZZ_CHECK(scan.platform.fs.open_count[orvanta::testing::ScanFixture::kLogPath] == 0);
  CheckConsistent(scan.tally);
  return scan.tally;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t buffer_size = 1 + (data[0] | std::size_t{data[1]} << 8);
  const std::string_view log(reinterpret_cast<const char*>(data) + 2, size - 2);

  const orvanta::CallTally expected = orvanta::testing::PlainLogScan(log);
  for (const auto marking : orvanta::testing::MarkingsRun()) {
    ORVANTA_FUZZ_CHECK(ScanTally(log, buffer_size, marking) == expected);
    ORVANTA_FUZZ_CHECK(ScanTally(log, buffer_size, marking, 2 + data[0] % 3) == expected);
    if (buffer_size != TextReader::kDefaultBufferSize) {
      ORVANTA_FUZZ_CHECK(ScanTally(log, TextReader::kDefaultBufferSize, marking) == expected);
    }
  }
  return 0;
}
