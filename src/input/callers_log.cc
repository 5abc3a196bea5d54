#include "input/callers_log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <optional>
#include <string_view>
#include <vector>

#include "input/callers_log_search.h"
#include "input/substring_set.h"
#include "input/wrapping_add.h"
#include "platform/dos_error.h"
#include "platform/text_ranges.h"
#include "platform/workers.h"

namespace orvanta {
namespace {

// Bytes from the most to the least common, as counted in a callers log:
// blanks and the digits of times, dates and speeds everywhere, and the
// "b" of "baud" once a call, so that the speeds are anchored at "0 b". The
// search anchors each substring at the piece of its rarest bytes where the
// log is too short to count them.
constexpr std::string_view kLogBytes = " 0123456789eorgdlcnEaitIfLNsPAu#S:phDCBMOZRvwm.FTUWxYXVH-KGyJQqb";

// A piece of a callers log, of the lines most logs are made of, as the
// sample BBS's log has them: the search marks its anchors so as to pass
// over the pieces these hold.
constexpr std::string_view kTypicalLog =
    "LUCY VANCE                called at 00:56 on 12-01-26                    2400 baud\r\n"
    "     ANSI graphics on\r\n"
    "     Error Correction: MNP level 5\r\n"
    "     Entered Public message #499\r\n"
    "     Entered Non-Public message #282\r\n"
    "     Sent Private mail\r\n"
    "     Bulletin #7 read\r\n"
    "     Executed door #4\r\n"
    "     Download: FILE204.ZIP\r\n"
    "     Upload: NEW160.ZIP\r\n"
    "     Request for chat with sysop\r\n"
    "     Incorrect password given\r\n"
    "     Changed password\r\n"
    "     Comment left for sysop\r\n"
    "     NEW USER registered\r\n"
    "     Answered the questionnaire\r\n"
    "     Logged off\r\n"
    "KARL OTT                  called at 23:30 on 12-04-26                    LOCAL LOG\r\n";

// The log's first lines are counted to anchor the search when they are
// about a reader's buffer of them: a log shorter than that is anchored as
// most logs are, by the bytes and the piece above.
constexpr std::size_t kCountedLines = TextReader::kDefaultBufferSize / 2;

// A substring and the counter that a line holding it raises.
struct CountedSubstring {
  std::string_view Substring;
  std::int32_t CallTally::*Counter;
};

// The substrings looked for in one kind of line, each with the counter it
// raises, in the order of kTallyCounters.
template <CountedIn kIn>
constexpr std::size_t SubstringCount() {
  std::size_t n = 0;
  for (std::size_t c = 0; c < kTallyCounters.size(); ++c) {
    if (kTallyCounters[c].In != kIn) continue;
    for (std::size_t k = 0; k < kTallyCounters[c].Substrings.size(); ++k) n += !kTallyCounters[c].Substrings[k].empty();
  }
  return n;
}

template <CountedIn kIn>
constexpr auto SubstringsIn() {
  std::array<CountedSubstring, SubstringCount<kIn>()> counted{};
  std::size_t i = 0;
  for (std::size_t c = 0; c < kTallyCounters.size(); ++c) {
    const TallyCounter& counter = kTallyCounters[c];
    if (counter.In != kIn) continue;
    for (std::size_t k = 0; k < counter.Substrings.size(); ++k) {
      if (!counter.Substrings[k].empty()) counted[i++] = {counter.Substrings[k], counter.Member};
    }
  }
  return counted;
}

// Each counter once in the table, so that the statistics show each and
// the tally's text names each.
static_assert([] {
  for (std::size_t i = 0; i < kTallyCounters.size(); ++i) {
    for (std::size_t j = i + 1; j < kTallyCounters.size(); ++j) {
      if (kTallyCounters[i].Member == kTallyCounters[j].Member) return false;
    }
  }
  return true;
}());

// What is looked for in a line that is not a call, and in a call line.
constexpr auto kActivities = SubstringsIn<CountedIn::kActivities>();
constexpr auto kCallSubstrings = SubstringsIn<CountedIn::kCalls>();

// One search for every line: "called at", which tells a call line, is
// bit 0, activity i bit i + 1 and call substring i bit i + 16. What a line
// is decides which of the bits count.
constexpr std::uint32_t kCallBit = 1;
constexpr int kFirstActivityBit = 1;
constexpr int kFirstCallSubstringBit = kFirstActivityBit + static_cast<int>(kActivities.size());

constexpr auto kLogSubstringList = [] {
  std::array<std::string_view, kFirstCallSubstringBit + kCallSubstrings.size()> all{"called at"};
  for (std::size_t i = 0; i < kActivities.size(); ++i) all[kFirstActivityBit + i] = kActivities[i].Substring;
  for (std::size_t i = 0; i < kCallSubstrings.size(); ++i) {
    all[kFirstCallSubstringBit + i] = kCallSubstrings[i].Substring;
  }
  return all;
}();
static_assert(kLogSubstringList.size() <= SubstringSet::kMaxNeedles);

// The hour and the speed stand at fixed distances from "called at".
constexpr std::size_t kHourOffset = 10;
constexpr std::size_t kHourWidth = 2;
constexpr std::size_t kSpeedOffset = 46;
constexpr std::size_t kSpeedWidth = 5;
constexpr std::int32_t kFastestNamedSpeed = 14400;

void Raise(std::int32_t& counter, std::int32_t times = 1) { counter = WrappingAdd(counter, times); }

int DigitValue(char c, int base) {
  int value = 36;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

/// The number held by `width` characters of `line` from `from` (0-based):
/// leading blanks, an optional sign, then decimal digits or "$" and hex
/// digits up to the field's end. Anything else, an empty field or a
/// trailing blank included, reads as 0.
std::int32_t FieldNumber(std::string_view line, std::size_t from, std::size_t width) {
  std::string_view field = from < line.size() ? line.substr(from, width) : std::string_view();
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  int base = 10;
  if (!field.empty() && field.front() == '$') {
    base = 16;
    field.remove_prefix(1);
  }
  if (field.empty()) return 0;
  std::int32_t value = 0;  // at most five characters: no overflow
  for (char c : field) {
    const int digit = DigitValue(c, base);
    if (digit < 0) return 0;
    value = value * base + digit;
  }
  return negative ? -value : value;
}

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// What the lines raise, gathered while the log is read and put into the
// tally at its end: a line raises its counters through one count of the
// combination of substrings it holds, not one by one. A counter depends on
// one bit, so the activities are split into two small tables.
struct Gathered {
  static constexpr int kLowActivities = 8;
  std::array<std::uint32_t, 1u << kLowActivities> low_activities{};
  std::array<std::uint32_t, 1u << (kActivities.size() - kLowActivities)> high_activities{};
  std::array<std::uint32_t, 1u << kCallSubstrings.size()> call_substrings{};
  std::uint32_t fast_speed_fields = 0;
};
// Each table holds every combination of its substrings and no more, so
// that each bit of a combination names one of them.
static_assert(Gathered{}.low_activities.size() == 1u << Gathered::kLowActivities &&
              Gathered{}.high_activities.size() == 1u << (kActivities.size() - Gathered::kLowActivities) &&
              Gathered{}.call_substrings.size() == 1u << kCallSubstrings.size());

// Raises each counter by the lines whose combination has its bit: bit k of
// a combination is `counted`[k].
void RaiseCombinations(CallTally& tally, std::span<const CountedSubstring> counted,
                       std::span<const std::uint32_t> lines_by_combination) {
  for (std::size_t combination = 1; combination < lines_by_combination.size(); ++combination) {
    for (std::size_t bits = combination; bits != 0; bits &= bits - 1) {
      const auto k = static_cast<std::size_t>(std::countr_zero(bits));
      Raise(tally.*counted[k].Counter, static_cast<int>(lines_by_combination[combination]));
    }
  }
}

void RaiseGathered(CallTally& tally, const Gathered& gathered) {
  const std::span<const CountedSubstring> activities(kActivities);
  RaiseCombinations(tally, activities.first(Gathered::kLowActivities), gathered.low_activities);
  RaiseCombinations(tally, activities.subspan(Gathered::kLowActivities), gathered.high_activities);
  RaiseCombinations(tally, kCallSubstrings, gathered.call_substrings);
  Raise(tally.Speed14400Count, static_cast<int>(gathered.fast_speed_fields));
}

// The hour and the speed of a call line, from "called at" to its end,
// each field read by the rule.
[[gnu::noinline]] void CountCallFieldsByRule(CallTally& tally, Gathered& gathered, std::string_view call) {
  const std::int32_t hour = FieldNumber(call, kHourOffset, kHourWidth);
  if (hour >= 0 && hour < static_cast<std::int32_t>(tally.HourCount.size())) Raise(tally.HourCount[hour]);
  gathered.fast_speed_fields += FieldNumber(call, kSpeedOffset, kSpeedWidth) > kFastestNamedSpeed;
}

// Whether five characters are decimal digits above the fastest named speed.
bool FiveDigitsAboveNamed(const char* f) {
  return IsDigit(f[0]) && IsDigit(f[1]) && IsDigit(f[2]) && IsDigit(f[3]) && IsDigit(f[4]) &&
         (f[0] - '0') * 10000 + (f[1] - '0') * 1000 + (f[2] - '0') * 100 + (f[3] - '0') * 10 + (f[4] - '0') >
             kFastestNamedSpeed;
}

// The hour and the speed of a call line, from "called at" to its end. The
// host BBS writes two digits for the hour and five digits, or a blank and
// four, for the speed, which are read at once. Only five decimal digits or
// "$" and four hex digits can read above the fastest named speed: fewer
// digits, a blank, a sign or a field cut short by the line's end keep it
// at 9999 or below. So only an hour of another form, or a "$", is left to
// the rule.
void CountCallFields(CallTally& tally, Gathered& gathered, std::string_view call) {
  const bool whole_speed = call.size() >= kSpeedOffset + kSpeedWidth;
  if (call.size() < kHourOffset + kHourWidth || !IsDigit(call[kHourOffset]) || !IsDigit(call[kHourOffset + 1]) ||
      (whole_speed && call[kSpeedOffset] == '$')) {
    CountCallFieldsByRule(tally, gathered, call);
    return;
  }
  const int hour = (call[kHourOffset] - '0') * 10 + (call[kHourOffset + 1] - '0');
  if (hour < static_cast<int>(tally.HourCount.size())) Raise(tally.HourCount[hour]);
  gathered.fast_speed_fields += whole_speed && FiveDigitsAboveNamed(call.data() + kSpeedOffset);
}

// What the lines of one scan go to: the tally, and what is shown of its
// call counter (`Show`, see ScanLines).
template <typename Show>
struct LogScan {
  CallTally& tally;
  Show& show;
};

// A call line from "called at" to its end, with `found` as the line search
// gives it for the whole line. The counter is shown last, so that little
// is kept across its calls to the platform.
template <typename Show>
[[gnu::noinline]] void CountCall(LogScan<Show>& scan, Gathered& gathered, std::string_view call, std::uint32_t found) {
  ++gathered.call_substrings[found >> kFirstCallSubstringBit];
  CountCallFields(scan.tally, gathered, call);
  Raise(scan.tally.CallCount);
  scan.show.Call(scan.tally.CallCount);
}

// One line after the first, with all that the search found in the whole
// of it and the first place of "called at": a call, or a line of what a
// caller did.
template <typename Show>
inline void ClassifyLine(LogScan<Show>& scan, Gathered& gathered, std::string_view line, std::uint32_t found,
                         std::size_t called_at) {
  if ((found & kCallBit) != 0) {
    // "called at" was found at `called_at`, so it lies in the line.
    CountCall(scan, gathered, std::string_view(line.data() + called_at, line.size() - called_at), found);
    return;
  }
  const std::uint32_t activities = found >> kFirstActivityBit;
  ++gathered.low_activities[activities & (gathered.low_activities.size() - 1)];
  ++gathered.high_activities[(activities >> Gathered::kLowActivities) & (gathered.high_activities.size() - 1)];
}

// With faster modems in the log, the slowest ones are counted with 2400.
void MergeSlowSpeeds(CallTally& tally) {
  if (tally.Speed14400Count <= 0) return;
  Raise(tally.Speed2400Count, tally.Speed1200Count);
  tally.Speed1200Count = 0;
}

// The lines of `log` into `tally` and `gathered`, from `lines`, the whole
// lines read last (none at the start of a part), to the log's end, the
// first failure to read, or until `show`'s Go, asked after each buffer
// with the calls so far, says to stop. Each call line is shown with
// `show`'s Call. The lines that stand whole in the reader's buffer are
// looked through in one pass that finds their ends and the substrings
// together; a line that runs on past the buffer is read alone.
template <typename Show>
FileStatus ScanLines(const SubstringSet& search, TextReader& log, std::string_view lines, CallTally& tally,
                     Gathered& gathered, Show& show) {
  LogScan<Show> scan{tally, show};
  for (;;) {
    if (!lines.empty()) {
      search.FindInLines(lines, Str255::kCapacity, kCallBit,
                         [&scan, &gathered](std::string_view line, std::uint32_t found, std::size_t called_at) {
                           ClassifyLine(scan, gathered, line, found, called_at);
                         });
      if (!show.Go(tally.CallCount)) return dos::kOk;
    } else {
      bool at_end = false;
      if (FileStatus err = log.AtEnd(&at_end); !err.ok() || at_end) return err;
      std::string_view line;
      if (FileStatus err = log.ReadLine(&line); !err.ok()) return err;
      std::size_t called_at = 0;
      const std::uint32_t found = search.FindWithStop(line, kCallBit, &called_at);
      ClassifyLine(scan, gathered, line, found, called_at);
    }
    if (FileStatus err = log.ReadWholeLines(&lines); !err.ok()) return err;
  }
}

// The call counter on the console, for the calls that come before a part
// of the log (`before`) and those of the part so far.
struct ShownAfter {
  Console& console;
  std::int32_t before = 0;

  void Call(std::int32_t calls) const { ShowCallCounter(console, WrappingAdd(before, calls)); }
  static bool Go(std::int32_t) { return true; }
};

// The log's head gives the date the log starts from, in characters 49 to
// 56, and is not counted. The whole lines behind it in the buffer, which
// anchor the search, are read with it.
void ReadHead(Console& console, TextReader& log, CallTally* tally, std::string_view* first_lines) {
  Str255 head;
  FailRunOnError(console, log.ReadLine(&head), site::kLogRead);
  tally->SinceDate = head.Substr(48, 8);
  FailRunOnError(console, log.ReadWholeLines(first_lines), site::kLogRead);
}

// The whole log by one reader, in this thread.
void ScanAlone(LogSearchMaker make_search, TextReader& log, Console& console, CallTally* tally) {
  std::string_view lines;
  ReadHead(console, log, tally, &lines);
  const SubstringSet search = make_search(lines);
  Gathered gathered;
  ShownAfter show{console};
  FailRunOnError(console, ScanLines(search, log, lines, *tally, gathered, show), site::kLogRead);
  RaiseGathered(*tally, gathered);
}

// The most parts the log is read in at once: past four, the copies of the
// buffers leave the caches that the readers share.
constexpr int kMostParts = 4;

// How often the run's thread, done with its own part, looks at the others
// and for a keyboard break while it waits for them.
constexpr std::chrono::milliseconds kWaitLook{10};

// One part of a log read beside the others, and what its reader gathers.
struct LogPart {
  std::unique_ptr<TextReader> reader;
  CallTally tally;
  Gathered gathered;
  FileStatus status = dos::kOk;
  std::atomic<std::int32_t> calls{0};  // so far, for the run's thread to show
  std::unique_ptr<WorkerThread> worker;  // none: read by the run's thread
};

// What a worker shows of its calls: their number after each buffer, for
// the run's thread to show; it stops when the run's thread says so.
struct ShownByWorker {
  std::atomic<std::int32_t>& calls;
  const std::atomic<bool>& stop;

  static void Call(std::int32_t) {}
  bool Go(std::int32_t so_far) {
    calls.store(so_far, std::memory_order_relaxed);
    return !stop.load(std::memory_order_relaxed);
  }
};

// A log read in parts side by side, part 0 (with the head) by the run's
// thread and each other by a worker where one could be started. Going, it
// stops the workers and waits for them, however the run goes on.
class SharedScan {
 public:
  SharedScan(RangedFile& file, const std::vector<TextRange>& ranges, std::size_t buffer_size) {
    for (const TextRange& range : ranges) {
      parts_.push_back(std::make_unique<LogPart>());
      parts_.back()->reader = RangeReader(file, range, buffer_size);
    }
  }
  SharedScan(const SharedScan&) = delete;
  SharedScan& operator=(const SharedScan&) = delete;
  ~SharedScan() {
    stop_.store(true, std::memory_order_relaxed);
    for (auto& part : parts_) part->worker.reset();
  }

  // The parts in order into `tally`, to the first that ended at a 0x1A:
  // what lies behind it is not the log's. The workers start once the head
  // and the first lines have made the search. A part that failed to read
  // ends the run as the failure would have in one reader.
  void Gather(LogSearchMaker make_search, Workers& workers, Console& console, CallTally* tally) {
    std::string_view lines;
    ReadHead(console, *parts_[0]->reader, tally, &lines);
    search_.emplace(make_search(lines));
    StartWorkers(workers);
    for (std::size_t i = 0; i < parts_.size(); ++i, lines = {}) {
      LogPart& part = *parts_[i];
      Finish(console, part, lines, tally->CallCount);
      if (!part.status.ok()) {
        if (part.tally.CallCount != 0) ShowCallCounter(console, WrappingAdd(tally->CallCount, part.tally.CallCount));
        FailRunOnError(console, part.status, site::kLogRead);
      }
      RaiseGathered(part.tally, part.gathered);
      AddTally(part.tally, tally);
      if (part.reader->EndedAtMark()) break;
    }
  }

 private:
  void StartWorkers(Workers& workers) {
    for (std::size_t i = 1; i < parts_.size(); ++i) {
      LogPart& part = *parts_[i];
      part.worker = workers.Start([this, &part] {
        ShownByWorker show{part.calls, stop_};
        part.status = ScanLines(*search_, *part.reader, {}, part.tally, part.gathered, show);
      });
    }
  }

  // Reads `part` here, from its `lines` already read, if no worker does;
  // else waits for its worker, showing the calls so far behind the
  // `before` of the parts before it.
  void Finish(Console& console, LogPart& part, std::string_view lines, std::int32_t before) {
    if (!part.worker) {
      ShownAfter show{console, before};
      part.status = ScanLines(*search_, *part.reader, lines, part.tally, part.gathered, show);
      return;
    }
    std::int32_t shown = 0;
    while (!part.worker->Join(kWaitLook)) {
      shown = std::max(shown, part.calls.load(std::memory_order_relaxed));
      const std::int32_t all = WrappingAdd(before, shown);
      if (all != 0) {
        ShowCallCounter(console, all);
      } else {
        console.NoticeBreak();
      }
    }
    if (part.status.ok() && part.tally.CallCount != 0) ShowCallCounter(console, WrappingAdd(before, part.tally.CallCount));
  }

  std::optional<SubstringSet> search_;
  std::vector<std::unique_ptr<LogPart>> parts_;
  std::atomic<bool> stop_{false};
};

// The parts the log is read in side by side: more than one where the run
// may use more than one processor, the log can be read by place and is
// large enough to share out.
FileStatus SplitLog(RangedFile& file, Workers& workers, std::vector<TextRange>* ranges) {
  const int most = std::min(workers.Processors(), kMostParts);
  return SplitAtLineEnds(file, most, workers.LeastBytesForAThread(), ranges);
}

// The log in parts. A failure to split it leaves it in one, read by place
// like the others would have been, which meets the failure where one
// reader would.
void ScanInParts(LogSearchMaker make_search, RangedFile& file, std::size_t buffer_size, Console& console,
                 Workers& workers, CallTally* tally) {
  std::vector<TextRange> ranges;
  if (!SplitLog(file, workers, &ranges).ok()) ranges = {TextRange{}};
  SharedScan shared(file, ranges, buffer_size);
  shared.Gather(make_search, workers, console, tally);
}

}  // namespace

void AddTally(const CallTally& part, CallTally* sum) {
  for (const TallyCounter& counter : kTallyCounters) Raise(sum->*counter.Member, part.*counter.Member);
  for (std::size_t h = 0; h < sum->HourCount.size(); ++h) Raise(sum->HourCount[h], part.HourCount[h]);
}

SubstringSet CallersLogSearch(std::string_view first_lines) {
  if (first_lines.size() >= kCountedLines) {
    return SubstringSet(kLogSubstringList, {kLogBytes, kTypicalLog, first_lines});
  }
  // The same for every short log: made once.
  static const SubstringSet by_tables(kLogSubstringList, {kLogBytes, kTypicalLog, {}});
  return by_tables;
}

void ScanCallersLogWith(LogSearchMaker make_search, std::unique_ptr<TextReader> log, std::string_view log_path,
                        Console& console, Workers& workers, CallTally* tally) {
  *tally = CallTally{};
  console.WriteLine({"\xFB  Processing ", log_path, ".."});
  if (RangedFile* file = workers.Processors() > 1 ? log->Ranged() : nullptr) {
    ScanInParts(make_search, *file, log->buffer_size(), console, workers, tally);
  } else {
    ScanAlone(make_search, *log, console, tally);
  }

  const FileStatus err = log->Close();
  log.reset();
  FailRunOnError(console, err, site::kLogClose);
  MergeSlowSpeeds(*tally);
}

void ScanCallersLog(std::unique_ptr<TextReader> log, std::string_view log_path, Console& console, Workers& workers,
                    CallTally* tally) {
  ScanCallersLogWith(&CallersLogSearch, std::move(log), log_path, console, workers, tally);
}

void ScanCallersLog(std::unique_ptr<TextReader> log, std::string_view log_path, Console& console, CallTally* tally) {
  ScanCallersLog(std::move(log), log_path, console, OneProcessor(), tally);
}

}  // namespace orvanta
