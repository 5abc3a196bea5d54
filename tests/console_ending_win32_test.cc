// However the process of a run ends, the sysop's console gets back its
// mode and output code page: the console outlives the process, and the
// prompt and the programs after it would go on in UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "testing/win32_console.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

TEST(ConsoleEnding, ModeAndCodePageComeBackEvenWhereDestructorsAreSkipped) {
  const struct {
    const char* how;
    const char* name;
  } endings[] = {
      {"", "the usual end"},
      {"exit", "exit, which skips the destructors of main's own objects"},
      {"abort", "abort"},
      {"terminate", "an exception that no one catches"},
      // A crash is not tried here: wine then starts its debugger whatever
      // the error mode, which holds the test's output open.
  };
  for (const auto& e : endings) {
    SCOPED_TRACE(e.name);
    ::FreeConsole();
    if (!::AllocConsole()) GTEST_SKIP() << "no console can be had here (error " << ::GetLastError() << ")";
    const HANDLE console = NewConsoleScreenBuffer(/*inheritable=*/true);
    ASSERT_NE(console, INVALID_HANDLE_VALUE);
    // A sysop's console in a European code page. With the cursor on the
    // window's last column and wrapping off, wine's console, which shows
    // VT sequences as text, passes the run's probe for VT, so the run
    // changes the console there too (see win32_console_given_back_test.cc).
    ASSERT_TRUE(::SetConsoleMode(console, ENABLE_PROCESSED_OUTPUT));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(console, &info));
    ::SetConsoleCursorPosition(console, {info.srWindow.Right, info.srWindow.Top});
    ASSERT_TRUE(::SetConsoleOutputCP(850));
    const ConsoleState before = StateOf(console);

    TempDir dir;
    const ProgramEnd end = RunOnConsole(console, ORVANTA_CONSOLE_ENDING, e.how, dir.path());
    const ConsoleState after = StateOf(console);
    ::CloseHandle(console);

    ASSERT_TRUE(end.ended);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.code_page, before.code_page);
  }
}

}  // namespace
}  // namespace orvanta::testing
