// Micro benchmarks of the two input scans on in-memory files, without the
// program's start-up and the display files: what the readers themselves
// cost per byte.
#include <benchmark/benchmark.h>

#include <string>

#include "input/callers_log.h"
#include "input/user_file.h"
#include "testing/fake_platform.h"
#include "tools/synthetic_bbs.h"

namespace orvanta {
namespace {

// Gathers the pieces a writer hands to its sink into one string, in order. The sink holds `bytes`
// by reference, so `make` must not keep it past its own return.
std::string Generated(const std::function<void(const ByteSink&)>& make) {
  std::string bytes;
  make([&](std::string_view piece) { bytes.append(piece); });
  return bytes;
}

// range(1): 0 for the busy board's log, 1 for the dense one.
void BM_ScanCallersLog(benchmark::State& bench) {
  const auto lines = static_cast<std::uint64_t>(bench.range(0));
  const auto write_log = bench.range(1) == 0 ? WriteSyntheticCallersLog : WriteDenseCallersLog;
  FakePlatform platform;
  platform.fs.AddFile("CALLERS.LOG", Generated([&](const ByteSink& out) { write_log(7, lines, out); }));
  const std::size_t bytes = platform.fs.files["CALLERS.LOG"].size();
  // The scan takes ownership of its reader, so every iteration opens the log anew; that and the
  // console's set-up are timed too, while generating the log is not.
  for (auto _ : bench) {
    Console console(platform);
    std::unique_ptr<SequentialFile> file;
    if (!platform.fs.OpenSequential("CALLERS.LOG", NameMatch::kExact, &file).ok()) {
      bench.SkipWithError("the log does not open");
      // SkipWithError only records the error; without the break the loop would go on to read from
      // a file that did not open.
      break;
    }
    CallTally tally;
    ScanCallersLog(std::make_unique<TextReader>(std::move(file)), "CALLERS.LOG", console, &tally);
    benchmark::DoNotOptimize(tally.CallCount);
  }
  // Totals over all iterations, from which the library works out rates: 10 iterations over
  // 1,000,000 lines make 10,000,000 items.
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * bytes));
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * lines));
}
BENCHMARK(BM_ScanCallersLog)->Args({1'000'000, 0})->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);

void BM_ScanUsers(benchmark::State& bench) {
  const auto records = static_cast<std::uint32_t>(bench.range(0));
  FakePlatform platform;
  platform.fs.AddFile("SFUSERS.DAT", Generated([&](const ByteSink& out) { WriteSyntheticUsers(7, records, out); }));
  for (auto _ : bench) {
    Console console(platform);
    std::unique_ptr<RecordFile> file;
    if (!platform.fs.OpenRecords("SFUSERS.DAT", NameMatch::kExact, &file).ok()) {
      bench.SkipWithError("the user file does not open");
      break;
    }
    // Fresh in each iteration, so that no scan adds to the totals or meets the rankings of the one
    // before.
    UserTotals totals;
    Rankings rankings;
    ScanUsers(std::move(file), "SFUSERS.DAT", "#1 #26 #103", console, &totals, &rankings);
    // Keeps the count observable, so that the optimizer cannot drop the work behind it.
    benchmark::DoNotOptimize(totals.UserCount);
  }
  bench.SetItemsProcessed(static_cast<std::int64_t>(bench.iterations() * records));
}
BENCHMARK(BM_ScanUsers)->Arg(32768)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvanta

BENCHMARK_MAIN();
