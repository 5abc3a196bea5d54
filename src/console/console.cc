#include "console/console.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/short_string.h"

namespace orvanta {
namespace {

struct Pair {
  int Foreground;
  int Background;
};

Pair ColorsOf(ConsoleColors colors) {
  switch (colors) {
    case ConsoleColors::kBanner:
      return {1, 7};
    case ConsoleColors::kCounter:
      return {4, 7};
    case ConsoleColors::kStep:
      break;
  }
  return {14, 1};
}

}  // namespace

void Console::Use(ConsoleColors colors) {
  SettleCounter();
  const Pair pair = ColorsOf(colors);
  screen_.SetColors(pair.Foreground, pair.Background);
}

void Console::GotoXY(int column, int row) {
  SettleCounter();
  screen_.GotoXY(column, row);
}

void Console::ClrScr() {
  SettleCounter();
  screen_.ClrScr();
  Present(false);
}

void Console::ClrEol() {
  SettleCounter();
  screen_.ClrEol();
  Present(false);
}

void Console::Write(std::string_view cp437) {
  CheckBreak();
  SettleCounter();
  screen_.Write(cp437);
  Present(false);
}

void Console::WriteLine(std::string_view cp437) { WriteLine({cp437}); }

void Console::WriteLine(std::initializer_list<std::string_view> pieces) {
  CheckBreak();
  SettleCounter();
  for (std::string_view piece : pieces) screen_.Write(piece);
  screen_.NewLine();
  Present(false);
}

void Console::ShowOtherCounter(const CounterLine& line, std::int32_t number, bool broke) {
  if (broke) {
    // Noticed at this counter's write, after it has moved the cursor.
    SettleCounter();
    Use(ConsoleColors::kCounter);
    screen_.GotoXY(50, line.Row);
    EndByBreak();
  }
  // The held counter is covered by this one when it is the same text with
  // a number at least as long; otherwise it goes on the screen first.
  if (held_.Line != nullptr && (held_.Line->Row != line.Row || held_.Line->Text != line.Text ||
                                number < held_.Number || held_.Number < 0)) {
    WriteCounter();
  }
  held_ = HeldCounter{&line, number};
  growing_ = number >= 0 ? &line : nullptr;
  CountTowardsPresent();
}

void Console::WriteCounter() const {
  const HeldCounter counter = held_;
  held_ = HeldCounter{};
  growing_ = nullptr;
  const Pair pair = ColorsOf(ConsoleColors::kCounter);
  screen_.SetColors(pair.Foreground, pair.Background);
  screen_.GotoXY(50, counter.Line->Row);
  // Put together on the stack: this runs for every counter that is seen.
  // The text is bounded by CounterLine and the number by its type, so
  // to_chars always has room.
  constexpr std::string_view kTail = ".. ";
  constexpr std::size_t kMaxNumber = std::numeric_limits<std::int32_t>::digits10 + 2;  // "-2147483648"
  char text[CounterLine::kMaxText + kMaxNumber + kTail.size()];
  const std::string_view head = counter.Line->Text;
  std::memcpy(text, head.data(), head.size());
  char* end = std::to_chars(text + head.size(), text + head.size() + kMaxNumber, counter.Number).ptr;
  std::memcpy(end, kTail.data(), kTail.size());
  screen_.Write(std::string_view(text, static_cast<std::size_t>(end + kTail.size() - text)));
}

void Console::CheckBreak() {
  if (!platform_.TakeBreak()) return;
  SettleCounter();
  EndByBreak();
}

// A stop request from outside is not typed at the keyboard, so it leaves
// no echo.
void Console::EndByBreak() {
  if (const int stop = platform_.StopRequest(); stop != 0) {
    Tell({"stopped by signal ", Decimal(stop)});
    throw RunEnd{128 + stop};
  }
  Tell({"broken off by the keyboard break"});
  screen_.Write("^C");
  screen_.NewLine();
  throw RunEnd{255};
}

void Console::Tell(std::initializer_list<std::string_view> pieces) noexcept {
  try {
    std::string line = "orvanta: ";
    for (std::string_view piece : pieces) {
      for (const char c : piece) line += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
    line += '\n';
    platform_.WriteError(line);
  } catch (...) {
    // Let go: the screen and the exit status still tell the ending.
  }
}

void Console::TellFailure(std::string_view doing, const FileStatus& failure) noexcept {
  TellFailure(doing, failure.path(), failure.reason());
  if (!failure.hint().empty()) Tell({failure.hint()});
}

void Console::TellFailure(std::string_view doing, std::string_view path, std::string_view reason) noexcept {
  Tell({doing, path.empty() ? "" : " ", path, reason.empty() ? "" : ": ", reason});
}

void AbortRun(Console& console) {
  console.Use(ConsoleColors::kStep);
  console.WriteLine("\xFB  Aborting..");
  throw RunEnd{0};
}

namespace {

[[noreturn]] void ShowRuntimeError(Console& console, int failure, FailSite where) {
  char text[64];
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", failure, where.Segment, where.Offset);
  console.WriteLine(text);
  throw RunEnd{failure};
}

}  // namespace

// The line on standard error first: a break noticed at the screen's line
// ends the run there, and the sysop still learns what failed.
void FailRun(Console& console, const FileStatus& failure, FailSite where) {
  console.TellFailure(where.Doing, failure);
  ShowRuntimeError(console, failure.number(), where);
}

void FailRun(Console& console, int failure, FailSite where, std::string_view path, std::string_view reason) {
  console.TellFailure(where.Doing, path, reason);
  ShowRuntimeError(console, failure, where);
}

}  // namespace orvanta
