/*
 * Draws the run's messages on a screen in memory and ends the run when it cannot go on. The
 * drawing calls change screen_ and then call Present(false); Use and GotoXY just set the state for
 * the next write. Every ending is a thrown RunEnd that carries the exit status up to the driver.
 */
#include "run/console.h"

#include <charconv>
#include <cstdio>
#include <cstring>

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
    // Leaves the switch for the shared return below, so that every path yields a pair.
    case ConsoleColors::kStep:
      break;
  }
  return {14, 1};
}

// Leaves the counter colours and the cursor behind the text; the caller has to set both again
// before other output.
void ShowCounter(Console& console, int row, std::string_view text, std::int32_t number) {
  console.Use(ConsoleColors::kCounter);
  console.GotoXY(50, row);
  // Put together on the stack: the scans show a counter for every record
  // and every call, and this is their hot path.
  char counter[64];
  // The copy is unchecked: the longer text has 20 characters, a number at most 11 and the tail 3,
  // so 34 of 64 are used.
  std::memcpy(counter, text.data(), text.size());
  // No terminator is written, so the length comes from the end pointer: for call 7 it is 18 + 1 +
  // 3 = 22.
  char* end = std::to_chars(counter + text.size(), counter + sizeof counter, number).ptr;
  std::memcpy(end, ".. ", 3);
  console.Write(std::string_view(counter, static_cast<std::size_t>(end + 3 - counter)));
}

}  // namespace

void Console::Use(ConsoleColors colors) {
  const Pair pair = ColorsOf(colors);
  screen_.SetColors(pair.Foreground, pair.Background);
}

void Console::GotoXY(int column, int row) { screen_.GotoXY(column, row); }

void Console::ClrScr() {
  screen_.ClrScr();
  Present(false);
}

void Console::ClrEol() {
  screen_.ClrEol();
  Present(false);
}

void Console::Write(std::string_view cp437) {
  // Checked before drawing, so on a break "^C" stands in place of the text.
  CheckBreak();
  screen_.Write(cp437);
  Present(false);
}

void Console::WriteLine(std::string_view cp437) {
  CheckBreak();
  screen_.Write(cp437);
  screen_.NewLine();
  Present(false);
}

void Console::CheckBreak() {
  if (!platform_.TakeBreak()) return;
  screen_.Write("^C");
  screen_.NewLine();
  throw RunEnd{255};
}

void ShowRecordCounter(Console& console, std::int32_t record_number) {
  ShowCounter(console, 4, " Processing record #", record_number);
}

void ShowCallCounter(Console& console, std::int32_t call_number) {
  ShowCounter(console, 6, " Processing call #", call_number);
}

void AbortRun(Console& console) {
  console.Use(ConsoleColors::kStep);
  // This write can itself notice a break, and the status is then 255, not 0.
  console.WriteLine("\xFB  Aborting..");
  throw RunEnd{0};
}

void FailRun(Console& console, int failure, FailSite where) {
  char text[64];
  // Failure 5 at segment 1, offset 0xA6 reads "Runtime error 005 at 0001:00A6."
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.", failure, where.Segment, where.Offset);
  console.WriteLine(text);
  throw RunEnd{failure};
}

}  // namespace orvanta
