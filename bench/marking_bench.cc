// orvanta-marking-bench: the callers log scan on a log held in memory,
// once with each way of marking that the machine runs, the best of N
// rounds each, and each against the plain way; and the places the log's
// search marks a line, those that lead to a substring and those that do
// not, anchored by the log's first lines and by the fixed tables. Without
// Google Benchmark, so that it runs on every build, an emulated one
// included; across two machines or an emulator, compare the ratios, not
// the times.
//
//   orvanta-marking-bench [--dense] [LOG_LINES] [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input/callers_log_search.h"
#include "testing/callers_log_markings.h"
#include "testing/fake_platform.h"
#include "tools/synthetic_bbs.h"

namespace {

using orvanta::testing::Marking;

// Seconds for one scan of the log in `platform`, and its call count.
double ScanOnce(orvanta::FakePlatform& platform, Marking marking, std::int32_t* calls) {
  orvanta::Console console(platform);
  std::unique_ptr<orvanta::SequentialFile> file;
  // The log was put there just before: a bench that could not open it
  // would time nothing.
  if (!platform.fs.OpenSequential("CALLERS.LOG", orvanta::NameMatch::kExact, &file).ok()) std::abort();
  auto log = std::make_unique<orvanta::TextReader>(std::move(file));
  orvanta::CallTally tally;
  const auto start = std::chrono::steady_clock::now();
  orvanta::testing::ScanCallersLog(std::move(log), "CALLERS.LOG", console, &tally, marking);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *calls = tally.CallCount;
  return seconds;
}

// The log's substrings, in the order of the scan's search: "called at",
// those of the activities, those of the calls.
std::vector<std::string_view> LogSubstrings() {
  std::vector<std::string_view> substrings = {"called at"};
  for (const auto in : {orvanta::CountedIn::kActivities, orvanta::CountedIn::kCalls}) {
    for (const orvanta::TallyCounter& counter : orvanta::kTallyCounters) {
      for (const std::string_view substring : counter.Substrings) {
        if (counter.In == in && !substring.empty()) substrings.push_back(substring);
      }
    }
  }
  return substrings;
}

// The places marked a line by `search` in the lines behind the head.
void ReportMarks(const char* name, const orvanta::SubstringSet& search, std::string_view lines, std::uint64_t count) {
  const orvanta::testing::MarkCount marks = orvanta::testing::CountMarks(search, LogSubstrings(), lines);
  const auto per_line = [count](std::uint64_t n) { return static_cast<double>(n) / static_cast<double>(count); };
  std::printf("  marks a line, %-22s: %.3f leading to a substring, %.3f false\n", name, per_line(marks.Hits),
              per_line(marks.False));
}

}  // namespace

int main(int argc, char** argv) {
  bool dense = false;
  std::uint64_t lines = 1'000'000;
  int rounds = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dense") == 0) {
      dense = true;
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      lines = std::strtoull(argv[i], nullptr, 10);
    }
  }
  orvanta::FakePlatform platform;
  std::string log;
  (dense ? orvanta::WriteDenseCallersLog : orvanta::WriteSyntheticCallersLog)(
      7, lines, [&log](std::string_view bytes) { log.append(bytes); });
  const double megabytes = static_cast<double>(log.size()) / 1e6;
  // The whole lines of the reader's first buffer behind the head, as the
  // scan anchors its search by.
  const std::string rest = log.substr(log.find('\n') + 1);
  const std::size_t head = log.size() - rest.size();
  const std::string_view first = std::string_view(rest).substr(0, orvanta::TextReader::kDefaultBufferSize - head);
  const std::string first_lines(first.substr(0, first.rfind('\r') + 1));
  platform.fs.AddFile("CALLERS.LOG", std::move(log));

  std::printf("%s log, %llu lines, %.1f MB; best of %d rounds\n", dense ? "dense" : "busy",
              static_cast<unsigned long long>(lines), megabytes, rounds);
  double plain = 0;
  for (const auto marking : orvanta::testing::MarkingsRun()) {
    double best = 1e9;
    std::int32_t calls = 0;
    for (int r = 0; r < rounds; ++r) best = std::min(best, ScanOnce(platform, marking, &calls));
    if (marking == Marking::kPlain) plain = best;
    std::printf("  %-6s: %8.2f ms  %7.1f MB/s  %.2fx the plain way  (%d calls)\n", orvanta::testing::MarkingName(marking), best * 1e3,
                megabytes / best, best / plain, calls);
  }
  const auto line_count = static_cast<std::uint64_t>(std::count(rest.begin(), rest.end(), '\r'));
  ReportMarks("by its first lines", orvanta::CallersLogSearch(first_lines), rest, line_count);
  ReportMarks("by the tables", orvanta::CallersLogSearch({}), rest, line_count);
  return 0;
}
