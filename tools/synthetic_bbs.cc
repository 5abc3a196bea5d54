/*
 * Generates made-up callers logs and user files of a requested size and passes them to a byte sink
 * in chunks, so that a large file is never held whole in memory. Each writer seeds its own Random
 * and takes every choice from it, so adding or moving a draw changes what follows for that seed.
 * The two log writers share the line builders and weighted tables but pick activities differently,
 * while LogWriter counts their lines and ends the log at the limit. User records are encoded by
 * EncodeUserRecord and chunked in the same way.
 */
#include "tools/synthetic_bbs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "tools/user_source.h"

namespace orvanta {
namespace {

// A small, fast generator; the logs need variety, not quality.
class Random {
 public:
  // A state of zero would stay zero through every step of Next; the added 1 makes seed 0 start
  // from state 1.
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // The remainder gives 0 to bound - 1; bound must be above zero, or this divides by zero.
  int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint64_t>(bound)); }
  // The top 53 bits, as many as a double holds exactly, are scaled to the range from 0 up to but
  // not including 1, so p = 0 never succeeds and p = 1 always does.
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }
  // Mostly small, now and then large: how activity spreads over users.
  std::int32_t Skewed(double mean) {
    // Adding 1 moves the range to above 0 and up to 1, which keeps the logarithm finite.
    const double u = (static_cast<double>(Next() >> 11) + 1.0) * 0x1.0p-53;
    // An exponential spread around mean, stretched eightfold in one draw of twenty. With mean 40
    // and u = 0.5 this is 0.693 * 40 = 27.7, cut to 27, or 221 when stretched.
    return static_cast<std::int32_t>(-std::log(u) * mean * (Chance(0.05) ? 8.0 : 1.0));
  }

 private:
  std::uint64_t state_;
};

constexpr std::array<const char*, 24> kFirstNames = {
    "ANNA", "BRUCE", "CARL", "DAVE", "EVA", "FRANK", "GRETA", "HANK", "IRMA", "JIM", "KARL", "LUCY",
    "MARTA", "NILS", "OLGA", "PETE", "QUINN", "ROSA", "SAM", "TOM", "UDO", "VERA", "WALT", "YVES"};
constexpr std::array<const char*, 20> kLastNames = {
    "ARDEN", "BAKER", "COLE", "DRAKE", "EGAN", "FROST", "GRAY", "HOLLOWAY", "IVES", "JONES",
    "KOVAC", "LEE", "MOSS", "NOLAN", "OTT", "PRICE", "REED", "STROUD", "VANCE", "WEBB"};

std::string UserName(Random& random) {
  return std::string(kFirstNames[static_cast<std::size_t>(random.Below(kFirstNames.size()))]) + " " +
         kLastNames[static_cast<std::size_t>(random.Below(kLastNames.size()))];
}

// Holds for 0 to 99 only: 7 gives "07", but 100 would put a character past '9' in the first place.
std::string TwoDigits(int n) { return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

// The speed as the host BBS writes it behind the date, by share of calls.
struct Speed {
  double Share;
  const char* Text;  // right-aligned in five columns, then the unit
};
constexpr std::array<Speed, 9> kSpeeds = {{{0.02, "  300 baud"},
                                           {0.14, " 1200 baud"},
                                           {0.29, " 2400 baud"},
                                           {0.13, " 9600 baud"},
                                           {0.16, "14400 baud"},
                                           {0.06, "16800 baud"},
                                           {0.04, "19200 baud"},
                                           {0.11, "28800 baud"},
                                           {0.05, " LOCAL LOG"}}};

const char* PickSpeed(Random& random) {
  // Each share passed over is taken off u. A draw of 0.20 loses 0.02 and 0.14, and the 0.04 left
  // is below 0.29, so it picks 2400 baud.
  double u = static_cast<double>(random.Below(1'000'000)) / 1e6;
  for (const Speed& s : kSpeeds) {
    if (u < s.Share) return s.Text;
    u -= s.Share;
  }
  // Reached only if rounding leaves a remainder after the last share; the entry with the largest
  // share then stands in.
  return kSpeeds[2].Text;
}

std::string CallLine(Random& random, int day) {
  std::string line = UserName(random);
  // Names from the tables have at most 14 characters, so this pads and never cuts, and the text
  // after it starts at a fixed column.
  line.resize(26, ' ');
  // The day wraps after 28 and the month stays 12, so the date is valid however long the log: day
  // 27 gives 12-28, day 28 gives 12-01 again.
  line += "called at " + TwoDigits(random.Below(24)) + ":" + TwoDigits(random.Below(60)) + " on 12-" +
          TwoDigits(1 + day % 28) + "-26";
  line.resize(26 + 46, ' ');  // the speed field, five columns, starts here
  line += PickSpeed(random);
  return line;
}

// What a caller does, with how often per call, as seen in real logs; a
// numbered line takes a number from 1 to 999 and its suffix.
struct Activity {
  // An independent chance per call in the synthetic log, but a relative weight in the dense one,
  // where the values need not add up to 1.
  double PerCall;
  const char* Text;
  bool Numbered;
  const char* Suffix;
};
// The entry that raises no counter must stay last, since kCountedActivities leaves out just the
// final one.
constexpr std::array<Activity, 16> kActivities = {{{0.47, "     Error Correction: MNP level 5", false, ""},
                                                   {0.76, "     ANSI graphics on", false, ""},
                                                   {0.04, "     Incorrect password given", false, ""},
                                                   {0.04, "     Changed password", false, ""},
                                                   {0.51, "     Bulletin #", true, " read"},
                                                   {0.33, "     Entered Public message #", true, ""},
                                                   {0.10, "     Entered Non-Public message #", true, ""},
                                                   {0.09, "     Sent Private mail", false, ""},
                                                   {0.04, "     Request for chat with sysop", false, ""},
                                                   {0.03, "     Comment left for sysop", false, ""},
                                                   {0.45, "     Download: FILE", true, ".ZIP via Zmodem, 182k"},
                                                   {0.10, "     Upload: NEW", true, ".ZIP via Zmodem, 64k"},
                                                   {0.27, "     Executed door #", true, ""},
                                                   {0.015, "     Answered the questionnaire", false, ""},
                                                   {0.04, "     NEW USER registered", false, ""},
                                                   {0.30, "     Time left: ", true, " minutes"}}};

// Gathers lines into chunks of about 64 KB for the sink, up to `lines`
// lines behind the head.
class LogWriter {
 public:
  // The head line goes straight into the chunk and is not counted in lines_; its run of blanks
  // puts the date at offset 48, where the log's reader expects it.
  LogWriter(std::uint64_t lines, const ByteSink& out)
      : lines_(lines), out_(out), chunk_("********** Callers log of Bench BBS, started    12-01-26 **********\r\n") {}
  // Hands over what is left below the chunk size; without it the end of the log, or all of a short
  // one, would be lost.
  ~LogWriter() { out_(chunk_); }
  bool Full() const { return written_ == lines_; }
  void Emit(const std::string& line) {
    // Lines past the limit are dropped, so callers need to check Full only once per call, and a
    // log may stop in the middle of a call.
    if (Full()) return;
    chunk_ += line;
    chunk_ += "\r\n";
    ++written_;
    if (chunk_.size() >= 64 * 1024) {
      out_(chunk_);
      chunk_.clear();
    }
  }

 private:
  std::uint64_t lines_;
  std::uint64_t written_ = 0;
  // Held by reference, so the sink must outlive the writer, whose destructor still uses it.
  const ByteSink& out_;
  std::string chunk_;
};

std::string ActivityLine(Random& random, const Activity& a) {
  std::string line = a.Text;
  if (a.Numbered) line += std::to_string(1 + random.Below(999)) + a.Suffix;
  return line;
}

// The activities that raise a counter, for the dense log.
constexpr std::size_t kCountedActivities = kActivities.size() - 1;

}  // namespace

void WriteSyntheticCallersLog(std::uint64_t seed, std::uint64_t lines, const ByteSink& out) {
  Random random(seed);
  LogWriter log(lines, out);
  int day = 0;
  while (!log.Full()) {
    if (random.Chance(0.03)) ++day;
    log.Emit(CallLine(random, day));
    for (const Activity& a : kActivities) {
      // Each activity is drawn on its own, so a call can have none, several or, rarely, all of
      // them, in table order.
      if (random.Chance(a.PerCall)) log.Emit(ActivityLine(random, a));
    }
    log.Emit("     Logged off");
  }
}

// Every round writes one call and three activities, so 4000 lines hold 1000 calls.
void WriteDenseCallersLog(std::uint64_t seed, std::uint64_t lines, const ByteSink& out) {
  Random random(seed);
  double total = 0;
  for (std::size_t i = 0; i < kCountedActivities; ++i) total += kActivities[i].PerCall;
  LogWriter log(lines, out);
  int day = 0;
  while (!log.Full()) {
    if (random.Chance(0.03)) ++day;
    log.Emit(CallLine(random, day));
    for (int n = 0; n < 3; ++n) {
      // Scaled to the sum of the weights, then walked down the table. A u of 1.30 loses 0.47, 0.76
      // and 0.04, and the 0.03 left falls under the fourth entry; the bound on pick keeps any
      // rounding remainder on the last counted one.
      double u = static_cast<double>(random.Below(1'000'000)) / 1e6 * total;
      std::size_t pick = 0;
      while (pick + 1 < kCountedActivities && u >= kActivities[pick].PerCall) u -= kActivities[pick++].PerCall;
      // Indented by two blanks rather than five, as on the busiest logs.
      log.Emit(ActivityLine(random, kActivities[pick]).substr(3));
    }
  }
}

void WriteSyntheticUsers(std::uint64_t seed, std::uint32_t records, const ByteSink& out) {
  Random random(seed);
  std::string chunk;
  for (std::uint32_t n = 0; n < records; ++n) {
    UserRecord user;
    // The record number at the end keeps names distinct even when the same first and last name are
    // drawn again.
    user.UserName = Str255(UserName(random) + " " + std::to_string(n));
    user.Calls = static_cast<std::int16_t>(std::min(32767, random.Skewed(40)));
    user.Messages = static_cast<std::uint16_t>(std::min(65535, random.Skewed(15)));
    user.UploadFiles = random.Skewed(4);
    user.DownloadFiles = random.Skewed(25);
    // Kilobytes follow from the file count at 50 to 449 a file, so a user with no files also has
    // no kilobytes.
    user.UploadKilos = user.UploadFiles * (50 + random.Below(400));
    user.DownloadKilos = user.DownloadFiles * (50 + random.Below(400));
    chunk += EncodeUserRecord(user);
    // Checked after a whole record is added, so no record is split between chunks: at 315 bytes
    // each, a chunk goes out after 209 records.
    if (chunk.size() >= 64 * 1024) {
      out(chunk);
      chunk.clear();
    }
  }
  // Also runs when nothing is left, so the sink may get an empty chunk, as it does for zero
  // records.
  out(chunk);
}

}  // namespace orvanta
