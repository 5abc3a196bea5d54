// --help and --version asked from the sysop's console on Windows: the
// text is all they give it. Making the console ready for the live screen
// (its mode, its code page, a probe written to see whether it acts on VT
// sequences) is for a run, and must not happen for these.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/command_line.h"
#include "testing/win32_console.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

// `text` without its line ends and without the blanks before them: what a
// console's rows show of it, read row after row.
std::string Shown(const std::string& text) {
  std::string shown, line;
  for (const char c : text + "\n") {
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    shown += line.substr(0, line.find_last_not_of(' ') + 1);
    line.clear();
  }
  return shown;
}

// What the rows of `console` show down to its cursor's row, read as
// Shown() reads a text.
std::string RowsOf(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(console, &info);
  std::string rows;
  for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
    std::vector<wchar_t> row(static_cast<std::size_t>(info.dwSize.X));
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(console, row.data(), info.dwSize.X, {0, y}, &read);
    for (const wchar_t c : row) rows += c < 0x80 ? static_cast<char>(c) : '?';
    rows += '\n';
  }
  return Shown(rows);
}

TEST(CommandLine, HelpAndVersionOnAConsoleWriteTheirTextAndTouchNothingElse) {
  const struct {
    const char* argument;
    std::string text;
  } requests[] = {{"--help", UsageText()}, {"--version", VersionLine()}};
  for (const auto& r : requests) {
    // A console of the test's own, which the program shares as a child
    // started from it does.
    ::FreeConsole();
    if (!::AllocConsole()) GTEST_SKIP() << "no console can be had here (error " << ::GetLastError() << ")";
    const HANDLE console = NewConsoleScreenBuffer(/*inheritable=*/true);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetConsoleMode(console, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT));
    ASSERT_TRUE(::SetConsoleOutputCP(850));
    const ConsoleState before = StateOf(console);

    TempDir dir;
    const ProgramEnd end = RunOnConsole(console, ProgramPath(), r.argument, dir.path());
    const ConsoleState after = StateOf(console);
    const std::string rows = RowsOf(console);
    ::CloseHandle(console);

    ASSERT_TRUE(end.ended) << r.argument;
    EXPECT_EQ(end.status, 0u) << r.argument;
    EXPECT_EQ(rows, Shown(r.text)) << r.argument << ": the text, and nothing before or after it";
    EXPECT_EQ(after.mode, before.mode) << r.argument;
    EXPECT_EQ(after.code_page, before.code_page) << r.argument;
    EXPECT_EQ(after.colours, before.colours) << r.argument;
  }
}

}  // namespace
}  // namespace orvanta::testing
