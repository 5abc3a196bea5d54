#include "input/callers_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <random>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "input/wrapping_add.h"
#include "testing/file_test_support.h"
#include "testing/plain_log_scan.h"
#include "testing/scan_test_fixture.h"

namespace orvanta {
namespace {

using testing::ScanFixture;

// The text before the date is 48 characters long, its three blanks included, so the date fills
// characters 49 to 56, where the scan takes SinceDate from. Rewording the head without keeping
// that length changes the dates expected below.
constexpr const char* kHead = "********** Callers log of Velmor BBS, started   12-01-26 **********";

// A call line as the host BBS writes it: the name in 26 columns, "called
// at", the two hour characters, the rest of the time and the date, blanks
// up to the five-character speed field, and `tail`.
std::string Call(std::string hour = "12", std::string speed = " 2400", std::string tail = " baud") {
  // "called at" starts at index 26, so the hour lands at index 36, the 10 characters behind it
  // that the scan counts on. An hour of fewer than two characters pulls the ":56" into the hour
  // field: "" makes the field ":5", which reads as 0.
  std::string line = "LUCY VANCE                called at " + hour + ":56 on 12-01-26";
  // Padding to 72 characters puts the speed field 46 behind "called at" whatever the length of the
  // hour. The padding also supplies the blank in front of a five-digit speed, without which
  // "14400" followed by " baud" would not hold the substring " 14400 b".
  line.resize(26 + 46, ' ');
  return line + speed + tail;
}

// The counters that are not 0, and the hours that are not, as
// "Name=value" and "Hour[h]=value", in a fixed order.
std::vector<std::string> NonZero(const CallTally& tally) {
  std::vector<std::string> out;
  // Walking kTallyCounters ties the order of the result to that table, so the expected lists have
  // to follow it: Speed2400Count comes before Speed14400Count, and the hours come after all
  // counters. SinceDate is left out and is checked in a test of its own.
  for (const TallyCounter& counter : kTallyCounters) {
    const std::int32_t value = tally.*counter.Member;
    if (value != 0) out.push_back(std::string(counter.Name) + "=" + std::to_string(value));
  }
  for (std::size_t h = 0; h < tally.HourCount.size(); ++h) {
    if (tally.HourCount[h] != 0) out.push_back("Hour[" + std::to_string(h) + "]=" + std::to_string(tally.HourCount[h]));
  }
  return out;
}


CallTally ScanLog(const std::string& log, std::optional<int>* status = nullptr) {
  ScanFixture f;
  // A failed expectation here does not stop the function, since it has to return a tally; a log
  // that does not open shows up as a failure of its own beside the wrong counts.
  EXPECT_EQ(f.OpenLog(log), dos::kOk);
  const auto ended = f.ScanLog();
  if (status != nullptr) *status = ended;
  // The scan owns the reader it is given, so no handle on the log may be left open once it has
  // returned.
  EXPECT_EQ(f.platform.fs.open_count[ScanFixture::kLogPath], 0);
  return f.tally;
}

TEST(ScanCallersLog, RaisesTheCountersOfEachLine) {
  const std::string blanks250(250, ' ');
  // The speed cases tell the two sources of Speed14400Count apart. "14400" raises it once, by its
  // substring, as the field has to be above 14400. "28800" raises it once, by the field. "16800"
  // with a later " 14400 b" raises it by both, giving 2. In hex, "$3841" is 14401 and counts,
  // while " $FFF" is 4095 and does not. The long lines turn on the cut at 255: 247 blanks and
  // "Download" end exactly there and count, but 250 blanks leave only part of the word.
  const struct Case {
    const char* name;
    std::string line;
    std::vector<std::string> raised;  // in the order NonZero gives
  } cases[] = {
      // Lines of what a caller did, one substring each.
      {"Error Correction", "     Error Correction: MNP level 5", {"ErrorCorrectionCount=1"}},
      {"ANSI", "     ANSI graphics on", {"AnsiCount=1"}},
      {"Incorrect", "     Incorrect password given", {"BadPasswordCount=1"}},
      {"Changed pass", "     Changed password", {"PasswordChangeCount=1"}},
      {"Bullet", "     Bulletin #3 read", {"BulletinCount=1"}},
      {" Public", "     Entered Public message #499", {"PublicMessageCount=1"}},
      {" Non-Pub", "     Entered Non-Public message #282", {"MailCount=1"}},
      {" Private", "     Sent Private mail", {"MailCount=1"}},
      {"Request", "     Request for chat with sysop", {"ChatRequestCount=1"}},
      {"Comment left", "     Comment left for sysop", {"CommentCount=1"}},
      {"Download", "     Download: FILE204.ZIP", {"DownloadCount=1"}},
      {"Upload", "     Upload: NEW160.ZIP", {"UploadCount=1"}},
      {"Executed", "     Executed door #4", {"DoorCount=1"}},
      {"question", "     Answered the questionnaire", {"QuestionnaireCount=1"}},
      {"NEW USER", "     NEW USER registered", {"NewUserCount=1"}},
      {"nothing", "     Logged off", {}},
      {"empty line", "", {}},
      // Case, blanks and doubles.
      {"lower-case download", "     download: X.ZIP", {}},
      {"Downloaded", "Downloaded X.ZIP", {"DownloadCount=1"}},
      {"capital Questionnaire", "     Questionnaire answered", {}},
      {"Public without its blank", "#Public", {}},
      {"Public at the line start", "Public message", {}},
      {"Non-Pub and Private", "     Non-Pub and Private", {"MailCount=2"}},
      {"Download and Upload", "     Download, then Upload", {"DownloadCount=1", "UploadCount=1"}},
      {"a substring twice counts once", "     ANSI ANSI", {"AnsiCount=1"}},
      {"every activity at once",
       "Error Correction ANSI Incorrect Changed pass Bullet Public Non-Pub Private Request Comment left "
       "Download Upload Executed question NEW USER",
       {"ErrorCorrectionCount=1", "AnsiCount=1", "BadPasswordCount=1", "PasswordChangeCount=1",
        "BulletinCount=1", "PublicMessageCount=1", "MailCount=2", "ChatRequestCount=1", "CommentCount=1",
        "DownloadCount=1", "UploadCount=1", "DoorCount=1", "QuestionnaireCount=1", "NewUserCount=1"}},
      {"speed on a line that is no call", "     at 9600 baud", {}},
      // Call lines.
      {"call at 2400", Call(), {"CallCount=1", "Speed2400Count=1", "Hour[12]=1"}},
      {"call without speed", Call("12", "     ", ""), {"CallCount=1", "Hour[12]=1"}},
      {"call ignores activities", Call("12", "     ", " ANSI Download Public"), {"CallCount=1", "Hour[12]=1"}},
      {"300", Call("01", "  300"), {"CallCount=1", "Speed1200Count=1", "Hour[1]=1"}},
      {"1200", Call("01", " 1200"), {"CallCount=1", "Speed1200Count=1", "Hour[1]=1"}},
      {"300 and 1200", Call("01", "  300", " b 1200 b"), {"CallCount=1", "Speed1200Count=2", "Hour[1]=1"}},
      {"4800", Call("01", " 4800"), {"CallCount=1", "Speed9600Count=1", "Hour[1]=1"}},
      {"9600", Call("01", " 9600"), {"CallCount=1", "Speed9600Count=1", "Hour[1]=1"}},
      {"4800 and 9600", Call("01", " 4800", " b 9600 b"), {"CallCount=1", "Speed9600Count=2", "Hour[1]=1"}},
      {"LOCAL LOG", Call("01", " LOCA", "L LOG"), {"CallCount=1", "LocalCount=1", "Hour[1]=1"}},
      {"14400 substring and field", Call("01", "14400"), {"CallCount=1", "Speed14400Count=1", "Hour[1]=1"}},
      {"14400 substring and faster field", Call("01", "16800", " b 14400 b"),
       {"CallCount=1", "Speed14400Count=2", "Hour[1]=1"}},
      {"28800 field alone", Call("01", "28800"), {"CallCount=1", "Speed14400Count=1", "Hour[1]=1"}},
      {"2400 substring and faster field", Call("01", "19200", " b 2400 b"),
       {"CallCount=1", "Speed2400Count=1", "Speed14400Count=1", "Hour[1]=1"}},
      {"five digits past 32767", Call("01", "38400"), {"CallCount=1", "Speed14400Count=1", "Hour[1]=1"}},
      {"hex speed field", Call("01", "$FFFF"), {"CallCount=1", "Speed14400Count=1", "Hour[1]=1"}},
      {"hex speed field after a blank", Call("01", " $FFF"), {"CallCount=1", "Hour[1]=1"}},
      {"hex speed field with an hour of its own form", Call(" 9", "$3841"),
       {"CallCount=1", "Speed14400Count=1", "Hour[9]=1"}},
      {"speed field with a trailing blank", Call("01", "2400 ", "x"), {"CallCount=1", "Hour[1]=1"}},
      {"speed field of letters", Call("01", "ABCDE"), {"CallCount=1", "Hour[1]=1"}},
      {"negative speed field", Call("01", "-9999"), {"CallCount=1", "Hour[1]=1"}},
      {"speed field cut by the line end", Call("01", "288", ""), {"CallCount=1", "Hour[1]=1"}},
      {"speed field cut to 16800 by the line end", Call("01", "16800", ""),
       {"CallCount=1", "Speed14400Count=1", "Hour[1]=1"}},
      // The hour field.
      {"hour 9:", Call("9:", " 2400"), {"CallCount=1", "Speed2400Count=1", "Hour[0]=1"}},
      {"hour blank 9", Call(" 9", " 2400"), {"CallCount=1", "Speed2400Count=1", "Hour[9]=1"}},
      {"hour 09", Call("09", " 2400"), {"CallCount=1", "Speed2400Count=1", "Hour[9]=1"}},
      {"hour 23", Call("23", " 2400"), {"CallCount=1", "Speed2400Count=1", "Hour[23]=1"}},
      {"hour 24", Call("24", " 2400"), {"CallCount=1", "Speed2400Count=1"}},
      {"hour 99", Call("99", " 2400"), {"CallCount=1", "Speed2400Count=1"}},
      {"hour -1", Call("-1", " 2400"), {"CallCount=1", "Speed2400Count=1"}},
      {"hour +7", Call("+7", " 2400"), {"CallCount=1", "Speed2400Count=1", "Hour[7]=1"}},
      {"hour $A", Call("$A", " 2400"), {"CallCount=1", "Speed2400Count=1", "Hour[10]=1"}},
      {"hour $f", Call("$f", " 2400"), {"CallCount=1", "Speed2400Count=1", "Hour[15]=1"}},
      {"hour $ alone", Call("$ ", " 2400"), {"CallCount=1", "Speed2400Count=1", "Hour[0]=1"}},
      {"hour 1 with a trailing blank", Call("1 ", " 2400"), {"CallCount=1", "Speed2400Count=1", "Hour[0]=1"}},
      {"line ends right after called at", "LUCY VANCE called at", {"CallCount=1", "Hour[0]=1"}},
      {"line ends inside the hour", "LUCY VANCE called at 7", {"CallCount=1", "Hour[7]=1"}},
      {"the first called at counts", "called at 05 and called at 07", {"CallCount=1", "Hour[5]=1"}},
      // Lines longer than 255 characters.
      {"substring beyond character 255", blanks250 + " Download", {}},
      {"substring across character 255", blanks250 + "Download", {}},
      {"substring ending at character 255", std::string(247, ' ') + "Download", {"DownloadCount=1"}},
      {"call whose speed field lies beyond 255", std::string(200, '.') + Call("03", "28800"),
       {"CallCount=1", "Hour[3]=1"}},
      {"call whose called at lies beyond 255", blanks250 + Call(), {}},
  };
  for (const Case& c : cases) {
    // The head goes first because the scan never counts the first line; without it each case's
    // line would be taken for the head and raise nothing.
    const CallTally tally = ScanLog(std::string(kHead) + "\r\n" + c.line + "\r\n");
    // The whole list is compared, so a case also fails when its line raises a counter it does not
    // name.
    EXPECT_EQ(NonZero(tally), c.raised) << c.name;
  }
}

TEST(ScanCallersLog, MovesTheSlowCallsTo2400OnlyWhenFasterOnesCame) {
  // Both cases share three calls at 1200 and five at 2400. One call at 28800 makes Speed14400Count
  // 1, so the three move over: 3 + 5 = 8 at 2400 and 0 at 1200. Without it the counts stay at 3
  // and 5.
  const struct Case {
    const char* name;
    int fast_calls;
    std::int32_t speed1200, speed2400, speed14400;
  } cases[] = {
      {"a call above 14400", 1, 0, 8, 1},
      {"none above 14400", 0, 3, 5, 0},
  };
  for (const Case& c : cases) {
    std::string log = std::string(kHead) + "\r\n";
    for (int i = 0; i < 3; ++i) log += Call("10", " 1200") + "\r\n";
    for (int i = 0; i < 5; ++i) log += Call("10", " 2400") + "\r\n";
    for (int i = 0; i < c.fast_calls; ++i) log += Call("10", "28800") + "\r\n";
    const CallTally tally = ScanLog(log);
    EXPECT_EQ(tally.Speed1200Count, c.speed1200) << c.name;
    EXPECT_EQ(tally.Speed2400Count, c.speed2400) << c.name;
    EXPECT_EQ(tally.Speed14400Count, c.speed14400) << c.name;
  }
}

TEST(ScanCallersLog, TakesTheStartDateFromTheFirstLineOnly) {
  // The date is cut out by position and not checked for its form. A call line used as the head has
  // its own date at indexes 45 to 52, so the eight characters from index 48 are "01-26" and three
  // blanks of padding. A head cut to 52 characters leaves four of them, "12-0", and one shorter
  // than 49 leaves none.
  const struct Case {
    const char* name;
    std::string log;
    const char* since_date;
    std::int32_t calls;
  } cases[] = {
      {"empty log", "", "", 0},
      {"head only", std::string(kHead) + "\r\n", "12-01-26", 0},
      {"short head", "Callers log\r\n" + Call() + "\r\n", "", 1},
      {"head cut inside the date", std::string(kHead).substr(0, 52) + "\r\n", "12-0", 0},
      {"head of 49 characters", std::string(48, '-') + "X\r\n", "X", 0},
      {"a call as the only line is no call", Call() + "\r\n", "01-26   ", 0},
      {"a call as the first line is no call", Call() + "\r\n" + Call() + "\r\n", "01-26   ", 1},
      {"0x1A ends the log", std::string(kHead) + "\r\n" + Call() + "\r\n\x1A" + Call() + "\r\n", "12-01-26", 1},
      {"last line without its end", std::string(kHead) + "\r\n" + Call(), "12-01-26", 1},
  };
  for (const Case& c : cases) {
    const CallTally tally = ScanLog(c.log);
    EXPECT_EQ(tally.SinceDate, c.since_date) << c.name;
    EXPECT_EQ(tally.CallCount, c.calls) << c.name;
  }
}

TEST(ScanCallersLog, ShowsTheCallCounterOnlyForCalls) {
  ScanFixture quiet;
  ASSERT_EQ(quiet.OpenLog(std::string(kHead) + "\r\n     ANSI graphics on\r\n"), dos::kOk);
  ASSERT_EQ(quiet.ScanLog(), std::nullopt);
  // The counter's row stays empty because only a call line shows it; the "Processing" line in row
  // 8 is written before the first read, whatever the log holds.
  EXPECT_EQ(quiet.Row(6), "");
  EXPECT_EQ(quiet.Row(8), "\xFB  Processing WORK\\CALLERS.LOG..");

  ScanFixture busy;
  ASSERT_EQ(busy.OpenLog(std::string(kHead) + "\r\n" + Call() + "\r\n" + Call() + "\r\n"), dos::kOk);
  ASSERT_EQ(busy.ScanLog(), std::nullopt);
  // Both calls write to the same place, so only the number of the last one remains on the screen.
  EXPECT_EQ(busy.Row(6).substr(49), " Processing call #2..");
}

// The parts' tallies add up as one tally counts, past what 32 bits hold
// too; the date is the first part's.
TEST(AddTally, AddsEveryCounterWrappingAsTheCountingDoes) {
  CallTally sum;
  sum.SinceDate = Str255("12-01-26");
  CallTally part;
  part.SinceDate = Str255("ignored");
  for (const TallyCounter& counter : kTallyCounters) {
    sum.*counter.Member = std::numeric_limits<std::int32_t>::max() - 1;
    part.*counter.Member = 3;
  }
  for (std::size_t h = 0; h < sum.HourCount.size(); ++h) {
    sum.HourCount[h] = static_cast<std::int32_t>(h);
    part.HourCount[h] = std::numeric_limits<std::int32_t>::max();
  }
  AddTally(part, &sum);
  EXPECT_EQ(sum.SinceDate, Str255("12-01-26"));
  for (const TallyCounter& counter : kTallyCounters) {
    EXPECT_EQ(sum.*counter.Member, std::numeric_limits<std::int32_t>::min() + 1) << counter.Name;
  }
  for (std::size_t h = 0; h < sum.HourCount.size(); ++h) {
    EXPECT_EQ(sum.HourCount[h], WrappingAdd(static_cast<std::int32_t>(h), std::numeric_limits<std::int32_t>::max()));
  }
}

// Past what 16 bits hold, by one reader and by parts added up.
TEST(ScanCallersLog, CountsPast32767Calls) {
  std::string log = std::string(kHead) + "\r\n";
  const std::string call = Call("07") + "\r\n";
  for (int i = 0; i < 70000; ++i) log += call;
  for (const int processors : {1, 2, 4}) {
    ScanFixture f;
    ASSERT_EQ(f.OpenLog(log), dos::kOk);
    ASSERT_EQ(f.ScanLogInParts(processors), std::nullopt);
    EXPECT_EQ(f.tally.CallCount, 70000) << processors;
    EXPECT_EQ(f.tally.HourCount[7], 70000) << processors;
    EXPECT_EQ(f.tally.Speed2400Count, 70000) << processors;
    EXPECT_EQ(f.Row(6).substr(49), " Processing call #70000..") << processors;
  }
}

TEST(ScanCallersLog, FileFailuresEndTheRunWithTheirNumber) {
  {
    ScanFixture f;
    ASSERT_EQ(f.OpenLog(std::string(kHead) + "\r\n"), dos::kOk);
    // The error is set after the log has been opened, so that it meets the scan and not OpenLog.
    // The place expected on the screen, 0003:0064, is site::kLogRead.
    f.platform.fs.read_errors["WORK/CALLERS.LOG"] = dos::kAccessDenied;
    EXPECT_EQ(f.ScanLog(), 5);
    EXPECT_NE(f.ScreenText().find("Runtime error 005 at 0003:0064."), std::string::npos);
  }
  {
    ScanFixture f;
    ASSERT_EQ(f.OpenLog(std::string(kHead) + "\r\n" + Call() + "\r\n"), dos::kOk);
    f.platform.fs.close_errors["WORK/CALLERS.LOG"] = 6;
    EXPECT_EQ(f.ScanLog(), 6);
    // The close comes after the gathered counts are put into the tally, so the call is still
    // counted although the run ends with status 6 at site::kLogClose.
    EXPECT_EQ(f.tally.CallCount, 1);
    EXPECT_NE(f.ScreenText().find("Runtime error 006 at 0003:01F0."), std::string::npos);
  }
}

// A random log from the shapes of the host BBS's lines, the substrings
// alone and cut short, random bytes, every kind of line end, 0x1A now and
// then, and lines around 255 characters with substrings across the cut.
std::string RandomLog(std::mt19937& random) {
  auto pick = [&](const auto& list) { return list[random() % std::size(list)]; };
  // Only an hour of two digits takes the short way in CountCallFields; the others here are read by
  // FieldNumber, so both ways get their share of the random calls.
  static const char* const kHours[] = {"12", "9:", " 9", "09", "23", "24", "-1", "+7", "$A", "$f", "1 ", "  ", ""};
  // " LOCA" becomes " LOCAL LOG" only together with the tail "L LOG". The entries under five
  // characters let the tail run into the field: "288" with " baud" is read as "288 b", which gives
  // 0.
  static const char* const kSpeeds[] = {" 2400", " 1200", "  300", " 4800", " 9600", "14400", "16800", "28800",
                                        "$FFFF", "ABCDE", "2400 ", " LOCA", "-9999", "288", ""};
  static const char* const kTails[] = {" baud", " b", "", "L LOG", " b 1200 b", " b 9600 b", " ANSI Download",
                                       " b 14400 b", "called at 07"};
  // The cut-short entries, such as "Downloa" and "alled at", are near misses: they share bytes
  // with a real substring but must raise nothing by themselves.
  static const char* const kPieces[] = {
      "called at", "called a", "alled at", "Error Correction", "ANSI", "Incorrect", "Changed pass", "Bullet",
      " Public", " Non-Pub", " Private", "Request", "Comment left", "Download", "Upload", "Executed",
      "question", "NEW USER", " 300 b", " 1200 b", " 2400 b", " 4800 b", " 9600 b", " 14400 b", " LOCAL LOG",
      "Downloa", "ownload", " Privat", "NEW USE", " 2400 ", "     ", "Logged off", "at", "qu", "ub", "Co"};
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\n\n", "\r\r\n"};
  const std::string bytes = "acdelt ABCDENSU0129:$-\r\n\r\n\x1A\x80\xFF";

  // One log in four starts without the head, so that whatever line is drawn first takes its place
  // and goes uncounted.
  std::string log = random() % 4 == 0 ? "" : std::string(kHead) + "\r\n";
  const int lines = static_cast<int>(random() % 40);
  for (int n = 0; n < lines; ++n) {
    std::string line;
    // Two draws in eight give a call and two give one to four pieces; the other four give random
    // bytes, a piece at the cut, a long call and an empty line, one each.
    switch (random() % 8) {
      case 0:
      case 1:
        line = Call(pick(kHours), pick(kSpeeds), pick(kTails));
        break;
      case 2:
      case 3:
        for (int k = static_cast<int>(random() % 4); k >= 0; --k) line += std::string("     ") + pick(kPieces);
        break;
      case 4:
        for (int k = static_cast<int>(random() % 60); k > 0; --k) line += bytes[random() % (bytes.size() - 1)];
        break;
      case 5: {
        // A substring that ends anywhere from well inside to just past
        // character 255.
        const std::string piece = pick(kPieces);
        // Gives 250 to 261. At 255 the piece just fits, at 256 it loses its last character. The
        // longest piece has 16 characters, so the length of the filling in front of it cannot fall
        // below zero.
        const std::size_t ends_at = 250 + random() % 12;
        line = std::string(ends_at - piece.size(), random() % 2 ? ' ' : '.') + piece + pick(kPieces);
        break;
      }
      // With 150 to 259 points in front, the hour starts at index 186 to 295. At 218 points only
      // its first character is left before the cut, and from 179 points on the speed field is no
      // longer whole.
      case 6:
        // A call whose fields lie around the cut, or a line far too long.
        line = std::string(150 + random() % 110, '.') + Call(pick(kHours), pick(kSpeeds), pick(kTails));
        // Up to 69999 more characters make a line longer than even the 64 * 1024 buffer, so it
        // cannot stand whole there and has to be read on its own.
        if (random() % 4 == 0) line += std::string(random() % 70000, 'x');
        break;
      default:
        break;  // an empty line
    }
    log += line;
    // About one line in a hundred ends in 0x1A instead of a line end, which ends the log there:
    // the lines added after it must not be counted.
    log += random() % 100 == 0 ? "\x1A" : pick(kEnds);
  }
  if (random() % 3 == 0 && !log.empty()) log.resize(log.size() - random() % 3);  // the end cut short
  return log;
}

// The lines joined, each ended by `end`.
std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// The tally, the screen and the status of one reader of `log` through a
// buffer of `buffer_size` bytes, against those of the log read in parts by
// `processors`; the workers started.
int ExpectTheSameInParts(const std::string& name, const std::string& log, std::size_t buffer_size,
                          int processors) {
  ScanFixture alone;
  EXPECT_EQ(alone.OpenLog(log, buffer_size), dos::kOk);
  const auto alone_status = alone.ScanLog();
  ScanFixture shared;
  EXPECT_EQ(shared.OpenLog(log, buffer_size), dos::kOk);
  const auto shared_status = shared.ScanLogInParts(processors);
  const std::string where = name + ", buffer " + std::to_string(buffer_size) + ", " + std::to_string(processors) +
                            " processors";
  EXPECT_EQ(shared_status, alone_status) << where;
  EXPECT_TRUE(shared.tally == alone.tally) << where << "\n"
                                           << testing::TallyText(shared.tally) << "\nwhere one reader gives\n"
                                           << testing::TallyText(alone.tally);
  EXPECT_EQ(shared.ScreenText(), alone.ScreenText()) << where;
  EXPECT_EQ(shared.platform.fs.open_count[ScanFixture::kLogPath], 0) << where;
  return shared.platform.workers.starts;
}

// Boards made for the places where parts read side by side could read
// otherwise than one reader: each is split at many places, as the
// processors and the buffer's size change.
TEST(ScanCallersLog, CountsTheSameInPartsAsOneReader) {
  const std::string head = std::string(kHead) + "\r\n";
  std::vector<std::string> calls;
  for (const char* hour : {"12", "9:", " 9", "09", "23", "24", "-1", "$A", "  ", ""}) {
    for (const char* speed : {" 2400", " 1200", "14400", "16800", "$FFFF", "2400 ", " 9600", "288", ""}) {
      calls.push_back(Call(hour, speed, " baud"));
    }
  }
  const std::vector<std::string> activities = {"     ANSI graphics on", "     Download: A.ZIP", "     Upload: B.ZIP",
                                               "     Entered Non-Public and Private", "     Logged off"};
  std::vector<std::string> mixed;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    mixed.push_back(calls[i]);
    mixed.push_back(activities[i % activities.size()]);
  }
  const std::string board = head + Lines(mixed);
  const std::string long_line(70000, 'x');
  const struct Case {
    const char* name;
    std::string log;
  } cases[] = {
      {"calls and activities, each line ended by CR LF", board},
      {"lines ended by a CR alone", head + Lines(mixed, "\r")},
      {"lone LFs inside lines and CR LF LF", head + Lines(mixed, "\n\r\n\n")},
      {"lines far longer than a buffer and than 255 characters",
       head + Lines({calls[0], long_line + Call(), calls[1], std::string(300, ' ') + Call(), long_line, calls[2]})},
      {"substrings across character 255",
       head + Lines({std::string(250, '.') + "Download", std::string(248, '.') + "Download",
                     std::string(230, '.') + Call(), std::string(180, '.') + Call("07", "16800")})},
      {"a head that holds calls, and nothing else", Call() + "\r\n" + Call()},
      {"a head without a line end", Call()},
      {"an empty log", ""},
      {"0x1A in the head", Call() + "\x1A\r\n" + Lines(mixed)},
      {"0x1A behind the last CR", board + "\x1A" + Lines(mixed)},
      {"no CR at the end", board + Call()},
  };
  for (const Case& c : cases) {
    for (const std::size_t buffer_size : {std::size_t{7}, std::size_t{64}, std::size_t{1000}, TextReader::kDefaultBufferSize}) {
      for (const int processors : {2, 3, 4}) ExpectTheSameInParts(c.name, c.log, buffer_size, processors);
    }
  }
  EXPECT_EQ(ExpectTheSameInParts("a board", board, 64, 4), 3) << "the board was not shared out";
  // A 0x1A after every one of many places, the line before it cut short
  // or not: it may stand in any part, and nothing behind it counts.
  const std::string lines = Lines(mixed);
  for (std::size_t at = 0; at < lines.size(); at += 97) {
    ExpectTheSameInParts("0x1A at " + std::to_string(at), head + lines.substr(0, at) + "\x1A" + lines, 64, 4);
  }
}

// A log of `calls` calls, each with an activity behind it.
std::string BusyLog(int calls) {
  std::vector<std::string> lines;
  for (int i = 0; i < calls; ++i) {
    lines.push_back(Call(i % 2 ? "07" : "19"));
    lines.push_back("     Download: FILE.ZIP");
  }
  return std::string(kHead) + "\r\n" + Lines(lines);
}

TEST(ScanCallersLog, ReadsInOneReaderWhereThePartsCannotBeShared) {
  const std::string log = BusyLog(200);
  const CallTally expected = testing::PlainLogScan(log);
  const struct Case {
    const char* name;
    int processors;
    std::int64_t least_bytes;
    bool in_order_only;  // a pipe
    int refused;         // of the threads asked for, from 1; 0: none
    int starts;
  } cases[] = {
      {"one processor", 1, 1, false, 0, 0},
      {"a log too small to share", 4, 1 << 20, false, 0, 0},
      {"a log read only in order", 4, 1, true, 0, 0},
      {"no threads to be had", 4, 1, false, 1, 3},
      {"the second thread refused", 4, 1, false, 2, 3},
  };
  for (const Case& c : cases) {
    ScanFixture f;
    ASSERT_EQ(f.OpenLog(log, 64), dos::kOk);
    if (c.in_order_only) f.platform.fs.in_order_only.insert("WORK/CALLERS.LOG");
    if (c.refused != 0) f.platform.workers.refuse = [&c](int nth) { return nth >= c.refused; };
    f.platform.workers.processors = c.processors;
    f.platform.workers.least_bytes = c.least_bytes;
    ASSERT_EQ(f.Run([&f] { ScanCallersLog(std::move(f.callers_log), ScanFixture::kLogPath, f.console,
                                          f.platform.workers, &f.tally); }),
              std::nullopt)
        << c.name;
    EXPECT_TRUE(f.tally == expected) << c.name << "\n" << testing::TallyText(f.tally);
    EXPECT_EQ(f.Row(6).substr(49), " Processing call #200..") << c.name;
    EXPECT_EQ(f.platform.workers.starts, c.starts) << c.name;
  }
}

// A read that fails in a worker's part ends the run from the run's thread
// as one reader meets it: the same status, message and counter, which a
// reader of a byte at a time has shown for every call before the failure.
TEST(ScanCallersLog, AFailedReadInAPartEndsTheRunAsInOneReader) {
  const std::string log = BusyLog(60);
  // The start of a line in the last part, however many parts there are.
  const std::size_t failing = log.find("LUCY", log.size() * 9 / 10);
  for (const int processors : {1, 2, 4}) {
    ScanFixture f;
    ASSERT_EQ(f.OpenLog(log, 1), dos::kOk);
    f.platform.fs.on_read = [failing](const std::string&, std::size_t offset) {
      return offset >= failing ? dos::kAccessDenied : 0;
    };
    EXPECT_EQ(f.ScanLogInParts(processors), 5) << processors;
    EXPECT_EQ(f.Row(6).substr(49), " Processing call #54.. Runtime") << processors;
    EXPECT_NE(f.ScreenText().find("Runtime error 005 at 0003:0064."), std::string::npos) << processors;
    EXPECT_EQ(f.platform.workers.starts, processors - 1);
  }
}

TEST(ScanCallersLog, ABreakStopsTheWorkers) {
  const std::string log = BusyLog(2000);
  {
    // Noticed at a call of the run's own part.
    ScanFixture f;
    ASSERT_EQ(f.OpenLog(log, 64), dos::kOk);
    int asked = 0;
    f.platform.break_when = [&asked] { return ++asked == 10; };
    EXPECT_EQ(f.ScanLogInParts(4), 255);
    EXPECT_EQ(f.platform.workers.starts, 3);
  }
  {
    // Noticed while the run's thread waits for a worker that comes late,
    // with no call of its own to show: its half of the log holds none. The
    // first console write, the log's line, brings no break.
    ScanFixture f;
    const std::string activities = Lines(std::vector<std::string>(2000, "     Download: FILE.ZIP"));
    ASSERT_EQ(f.OpenLog(std::string(kHead) + "\r\n" + activities + log.substr(log.size() - activities.size()), 64),
              dos::kOk);
    std::atomic<bool> broke{false};
    f.platform.workers.at_start = [&broke] {
      while (!broke) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    int asked = 0;
    f.platform.break_when = [&] { return ++asked > 1 && (broke = true); };
    EXPECT_EQ(f.ScanLogInParts(2), 255);
    EXPECT_EQ(f.tally.CallCount, 0);
    EXPECT_EQ(f.Row(6), "");
    EXPECT_NE(f.ScreenText().find("^C"), std::string::npos);
  }
}

// Another node appends to the log while it is read: the last part reads
// on to wherever the log ends, as one reader does.
TEST(ScanCallersLog, ThePartsReadWhatIsAppendedMeanwhile) {
  const std::string log = BusyLog(100);
  const std::string appended = Lines({Call("03"), "     Upload: NEW.ZIP", Call("04")});
  for (const int processors : {1, 2, 4}) {
    ScanFixture f;
    ASSERT_EQ(f.OpenLog(log, 64), dos::kOk);
    bool written = false;
    f.platform.fs.on_read = [&](const std::string& path, std::size_t offset) {
      if (offset >= log.size() && !written) f.platform.fs.files[path] += appended;
      written = written || offset >= log.size();
      return 0;
    };
    ASSERT_EQ(f.ScanLogInParts(processors), std::nullopt);
    EXPECT_TRUE(f.tally == testing::PlainLogScan(log + appended)) << processors << "\n" << testing::TallyText(f.tally);
  }
}

TEST(ScanCallersLog, CountsWhatAPlainScanOfEachLineCounts) {
  std::mt19937 random(20261224);
  const std::size_t buffer_sizes[] = {1, 2, 3, 7, 16, 61, 64, 65, 100, 255, 256, 257, 1000, 4096, 64 * 1024, TextReader::kDefaultBufferSize};
  for (int round = 0; round < 3000; ++round) {
    const std::string log = RandomLog(random);
    const CallTally expected = testing::PlainLogScan(log);
    for (const std::size_t buffer_size : {buffer_sizes[random() % std::size(buffer_sizes)], TextReader::kDefaultBufferSize}) {
      for (const auto marking : testing::MarkingsRun()) {
        ScanFixture f;
        ASSERT_EQ(f.OpenLog(log, buffer_size), dos::kOk);
        ASSERT_EQ(f.ScanLog(marking), std::nullopt);
        ASSERT_TRUE(f.tally == expected)
            << testing::TallyText(f.tally) << "\nwhere the plain scan gives\n" << testing::TallyText(expected)
            << "\nround " << round << ", buffer " << buffer_size << ", marking " << testing::MarkingName(marking)
            << ", log of " << log.size() << " bytes";
      }
    }
    // Every round's log is counted in parts; one round in ten on threads
    // of their own, the others by the run's thread, part after part, which
    // counts them alike and waits on no other thread: 3000 rounds of
    // threads took from 2 s to over 180 s by how busy the machine was.
    ScanFixture shared;
    const int processors = 2 + round % 3;
    if (round % 10 != 0) shared.platform.workers.refuse = [](int) { return true; };
    ASSERT_EQ(shared.OpenLog(log, buffer_sizes[random() % std::size(buffer_sizes)]), dos::kOk);
    ASSERT_EQ(shared.ScanLogInParts(processors), std::nullopt);
    ASSERT_TRUE(shared.tally == expected) << testing::TallyText(shared.tally) << "\nwhere the plain scan gives\n"
                                          << testing::TallyText(expected) << "\nround " << round << ", "
                                          << processors << " processors";
  }
}

// A log long enough that the search is anchored by its first buffer of
// lines, those of RandomLog, with no 0x1A before its end: the same counts
// as a plain scan, whether the buffer's lines anchor the search or a
// small buffer leaves it anchored by the tables.
TEST(ScanCallersLog, CountsWhatAPlainScanCountsWhateverTheFirstLinesAnchor) {
  std::mt19937 random(20270104);
  for (int round = 0; round < 12; ++round) {
    std::string log = std::string(kHead) + "\r\n";
    while (log.size() < 3 * TextReader::kDefaultBufferSize) {
      std::string more = RandomLog(random);
      std::erase(more, '\x1A');
      log += more.substr(more.starts_with(kHead) ? more.find('\n') + 1 : 0);
    }
    const CallTally expected = testing::PlainLogScan(log);
    for (const std::size_t buffer_size : {std::size_t{4096}, TextReader::kDefaultBufferSize}) {
      for (const auto marking : testing::MarkingsRun()) {
        ScanFixture f;
        ASSERT_EQ(f.OpenLog(log, buffer_size), dos::kOk);
        ASSERT_EQ(f.ScanLog(marking), std::nullopt);
        ASSERT_TRUE(f.tally == expected) << testing::TallyText(f.tally) << "\nwhere the plain scan gives\n"
                                         << testing::TallyText(expected) << "\nround " << round << ", buffer "
                                         << buffer_size << ", marking " << testing::MarkingName(marking);
      }
    }
  }
}

}  // namespace
}  // namespace orvanta
