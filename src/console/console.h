#ifndef ORVANTA_CONSOLE_CONSOLE_H_
#define ORVANTA_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "console/run_end.h"

namespace orvanta {

/// The three colour pairs of the progress screen.
enum class ConsoleColors {
  kBanner,   // blue on light grey: row 1
  kStep,     // yellow on blue: every other line
  kCounter,  // red on light grey: the record and call counters
};

/// A line of the progress screen that shows a counter: its row and the
/// text before the number. Made only at compile time, where a text too long
/// for the counter's buffer does not compile.
struct CounterLine {
  /// The longest text before the number.
  static constexpr std::size_t kMaxText = 48;

  consteval CounterLine(int row, std::string_view text) : Row(row), Text(text) {
    if (text.size() > kMaxText) throw "a counter's text is longer than CounterLine::kMaxText";
  }

  int Row;
  std::string_view Text;
};

/// The progress screen: every text of the run goes through here. A
/// keyboard break is noticed at the next write: the screen shows "^C", the
/// line ends and the run ends with status 255. A stop request is noticed
/// the same way and ends the run with 128 + its number, showing nothing.
///
/// The scans show a counter for every record and every call, far more
/// often than anyone can see one. The latest counter is therefore held
/// back and put on the screen when anything else touches the console, the
/// screen is asked for, or it is shown; it is shown at every
/// kCountersPerPresent-th counter, and the platform decides whether that
/// makes a frame. Every screen shown is the one the writes in order would
/// give.
class Console {
 public:
  /// A renderer drawing 30 frames a second still gets the latest counter
  /// within a tenth of a millisecond on a busy log, while the counter's
  /// cells are written for one counter in this many.
  static constexpr unsigned kCountersPerPresent = 1024;

  explicit Console(Platform& platform) : platform_(platform) {}

  void Use(ConsoleColors colors);
  void GotoXY(int column, int row);
  void ClrScr();
  void ClrEol();
  void Write(std::string_view cp437);
  void WriteLine(std::string_view cp437 = {});
  /// The pieces one after the other, then the line end: a line is never
  /// joined into one string, so a long path or list shows whole, wrapping
  /// at the right edge. A break is noticed once, before the first piece.
  void WriteLine(std::initializer_list<std::string_view> pieces);
  /// "orvanta: ", the pieces and a line end on standard error, beside the
  /// screen, for the sysop: what failed, or a hint at why. A control
  /// character in a piece (a path may hold any) shows as "?", so that the
  /// line cannot act on the terminal that shows it. Never throws: with no
  /// memory left for the line, it is let go.
  void Tell(std::initializer_list<std::string_view> pieces) noexcept;
  /// What failed as one line, "orvanta: ", `doing`, the file and the
  /// system's words for the cause, then the failure's hint as a second
  /// line where it has one.
  void TellFailure(std::string_view doing, const FileStatus& failure) noexcept;
  /// The same line for a failure that no file call gave.
  void TellFailure(std::string_view doing, std::string_view path, std::string_view reason) noexcept;
  /// Lets a keyboard break that has come end the run now, as the next
  /// write would, for a step that must not go ahead after one.
  void NoticeBreak() { CheckBreak(); }
  /// `line`'s text, `number` and ".. " at column 50 of its row in the
  /// counter colours, over what the row holds. `line` must outlive the
  /// console: the same counter shown again is told by its place.
  void ShowCounter(const CounterLine& line, std::int32_t number) {
    // Once for every record and call: the same counter grown, with no
    // break, is only remembered.
    const bool broke = platform_.TakeBreak();
    if (!broke && growing_ == &line && number >= held_.Number) {
      held_.Number = number;
      CountTowardsPresent();
      return;
    }
    ShowOtherCounter(line, number, broke);
  }

  const Screen& screen() const {
    SettleCounter();
    return screen_;
  }
  /// Shows the screen as it is; `final` once, when the run ends.
  void Present(bool final) {
    SettleCounter();
    platform_.Present(screen_, final);
  }
  /// Shows the screen as it is, held counter included, even where no frame
  /// is due: for a step that is about to wait.
  void PresentNow() {
    SettleCounter();
    platform_.PresentNow(screen_);
  }

 private:
  /// A counter shown but not yet written into the screen's cells.
  struct HeldCounter {
    const CounterLine* Line = nullptr;  // none held
    std::int32_t Number = 0;
  };

  void CheckBreak();
  void CountTowardsPresent() {
    if (--counters_to_present_ != 0) return;
    counters_to_present_ = kCountersPerPresent;
    Present(false);
  }
  [[noreturn]] void EndByBreak();
  void ShowOtherCounter(const CounterLine& line, std::int32_t number, bool broke);
  // Const, as looking at the screen settles it too.
  void SettleCounter() const {
    if (held_.Line != nullptr) WriteCounter();
  }
  void WriteCounter() const;

  Platform& platform_;
  unsigned counters_to_present_ = kCountersPerPresent;
  mutable Screen screen_;
  mutable HeldCounter held_;
  // The held counter's line while its number is not negative, which a
  // counter on the same line with a number as large covers; else none.
  mutable const CounterLine* growing_ = nullptr;
};

/// " Processing record #N.. " at column 50, row 4, in the counter colours.
inline void ShowRecordCounter(Console& console, std::int32_t record_number) {
  static constexpr CounterLine kLine{4, " Processing record #"};
  console.ShowCounter(kLine, record_number);
}
/// " Processing call #N.. " at column 50, row 6, in the counter colours.
inline void ShowCallCounter(Console& console, std::int32_t call_number) {
  static constexpr CounterLine kLine{6, " Processing call #"};
  console.ShowCounter(kLine, call_number);
}

/// "√  Aborting.." as a line in the step colours, then exit status 0. The
/// caller has told what could not be opened.
[[noreturn]] void AbortRun(Console& console);
/// "Runtime error NNN at SSSS:OOOO." at the cursor in the colours in force,
/// with what `where` was doing, the file and the cause on standard error
/// (Console::TellFailure), then exit status `failure.number()`.
[[noreturn]] void FailRun(Console& console, const FileStatus& failure, FailSite where);
/// FailRun for a failure that no file call gave: `path` and `reason` say
/// what failed and why.
[[noreturn]] void FailRun(Console& console, int failure, FailSite where, std::string_view path,
                          std::string_view reason);
/// FailRun with the status when it is a failure; nothing on success. For
/// each file call whose failure ends the run.
inline void FailRunOnError(Console& console, const FileStatus& status, FailSite where) {
  if (!status.ok()) [[unlikely]] FailRun(console, status, where);
}

}  // namespace orvanta

#endif  // ORVANTA_CONSOLE_CONSOLE_H_
