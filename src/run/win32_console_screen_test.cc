// A run's live screen drawn into a real console screen buffer, each way a
// Windows console takes it, and read back cell by cell: through the console
// API with virtual-terminal processing off, as on Windows 7 and 8.1 and on
// Windows 10's legacy console, and as VT text with it on. Either way every
// frame must leave the screen's cells, PC colours and cursor in the
// console's window, and the console its own colours after the last.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "build/version.h"
#include "platform/cp437.h"
#include "platform/terminal.h"
#include "platform/win32_console_cells.h"
#include "run/driver.h"
#include "testing/fake_platform.h"
#include "testing/win32_console.h"
#include "tools/user_source.h"

namespace orvanta {
namespace {

// A console of the process's own, and a screen buffer of `columns` x
// `buffer_rows` in it whose window of `columns` x `rows` begins at buffer
// row `top`. A test process run from a pipe, as under ctest, has no console
// that it can draw in; it gets one of its own.
class ScreenBuffer {
 public:
  ScreenBuffer(SHORT columns, SHORT rows, SHORT buffer_rows, SHORT top) {
    if (!Make() && !(::FreeConsole(), ::AllocConsole() && Make())) {
      why_not_ = "no console screen buffer can be had here (error " + std::to_string(::GetLastError()) + ")";
      return;
    }
    // The window is shrunk first, as a buffer may not be smaller than it.
    SMALL_RECT tiny{0, 0, 0, 0};
    SMALL_RECT window{0, top, static_cast<SHORT>(columns - 1), static_cast<SHORT>(top + rows - 1)};
    if (!::SetConsoleWindowInfo(handle_, TRUE, &tiny) ||
        !::SetConsoleScreenBufferSize(handle_, {columns, buffer_rows}) ||
        !::SetConsoleWindowInfo(handle_, TRUE, &window)) {
      why_not_ = "the screen buffer cannot be given a window of " + std::to_string(columns) + "x" +
                 std::to_string(rows) + " (error " + std::to_string(::GetLastError()) + ")";
      return;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(handle_, &info);
    own_colours_ = info.wAttributes;
    // What the sysop's session left in the window and above it, for the run
    // to cover; below the window, as in a console, nothing yet.
    const std::wstring junk = L"C:\\SF>dir /w  ";
    for (SHORT y = std::max(0, top - 100); y < top + rows; ++y) {
      DWORD done = 0;
      for (SHORT x = 0; x + static_cast<SHORT>(junk.size()) <= columns; x += junk.size()) {
        ::WriteConsoleOutputCharacterW(handle_, junk.data(), junk.size(), {x, y}, &done);
      }
    }
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle_), _O_WRONLY | _O_BINARY);
  }
  ~ScreenBuffer() {
    if (fd_ >= 0) ::_close(fd_);  // closes the handle with it
    else if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  /// Empty when the buffer is there, else why not.
  const std::string& WhyNot() const { return why_not_; }
  HANDLE Handle() const { return handle_; }
  int Fd() const { return fd_; }
  WORD OwnColours() const { return own_colours_; }
  CONSOLE_SCREEN_BUFFER_INFO Info() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(handle_, &info);
    return info;
  }
  /// The cells of the window, row by row.
  std::vector<CHAR_INFO> Window() const {
    CONSOLE_SCREEN_BUFFER_INFO info = Info();
    SMALL_RECT region = info.srWindow;
    const SHORT width = region.Right - region.Left + 1, height = region.Bottom - region.Top + 1;
    std::vector<CHAR_INFO> cells(width * height);
    if (!::ReadConsoleOutputW(handle_, cells.data(), {width, height}, {0, 0}, &region)) cells.clear();
    return cells;
  }
  /// The cells of buffer rows `first` to `first + count - 1`, row by row.
  std::vector<CHAR_INFO> Rows(SHORT first, SHORT count) const {
    const SHORT width = Info().dwSize.X;
    SMALL_RECT region{0, first, static_cast<SHORT>(width - 1), static_cast<SHORT>(first + count - 1)};
    std::vector<CHAR_INFO> cells(width * count);
    if (!::ReadConsoleOutputW(handle_, cells.data(), {width, count}, {0, 0}, &region)) cells.clear();
    return cells;
  }
  bool SetVt(bool on) const {
    return ::SetConsoleMode(handle_, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                                         (on ? ENABLE_VIRTUAL_TERMINAL_PROCESSING : 0));
  }

 private:
  bool Make() {
    handle_ = NewConsoleScreenBuffer();
    return handle_ != INVALID_HANDLE_VALUE;
  }

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  int fd_ = -1;
  WORD own_colours_ = 0;
  std::string why_not_;
};

// Why the VT half cannot be held to the test on this console; empty where
// it can. A console may take the mode and still put the sequences' bytes
// into its cells as text, as wine's does.
std::string VtNotProcessed(const ScreenBuffer& buffer) {
  if (!buffer.SetVt(true)) return "the console refuses virtual-terminal processing";
  const UINT code_page = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(CP_UTF8);
  const char probe[] = "\x1b[1;1Hx\x1b[1;1H";
  DWORD written = 0;
  ::WriteFile(buffer.Handle(), probe, sizeof probe - 1, &written, nullptr);
  ::SetConsoleOutputCP(code_page);
  const std::vector<CHAR_INFO> cells = buffer.Window();
  if (cells.empty() || cells[0].Char.UnicodeChar == L'x') return "";
  char shown[16];
  std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(cells[0].Char.UnicodeChar));
  return std::string("the console takes ENABLE_VIRTUAL_TERMINAL_PROCESSING but puts the sequences into its "
                     "cells as text: after ESC [ 1 ; 1 H x its first cell holds ") +
         shown + ", not \"x\"";
}

// Why the VT half cannot be held to the test here, on a console of the
// usual 80x25 (there is none, or it does not act on the sequences); empty
// where it can.
std::string WhyNoVtHere() {
  ScreenBuffer probe(80, 25, 25, 0);
  if (!probe.WhyNot().empty()) return probe.WhyNot();
  return VtNotProcessed(probe);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sample BBS, or the same in a folder whose name is long enough that
// every path line wraps and the counters land on wrapped text.
void LayOutBbs(FakePlatform& platform, bool long_paths) {
  const std::filesystem::path sample = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "examples" / "sample";
  std::vector<UserRecord> users;
  std::string error;
  ASSERT_TRUE(ParseUserSource(ReadFile(sample / "users.txt"), &users, &error)) << error;
  std::string user_file;
  for (const UserRecord& user : users) user_file += EncodeUserRecord(user);

  const std::string work = long_paths ? "WORK" + std::string(180, 'x') : "WORK";
  platform.fs.AddFile("KELVARO.CFG", "Velmor BBS\r\n" + work + "\\\r\nDISPLAY\\BULLET1\r\n#1 #26 #103\r\n");
  platform.fs.AddDirectory(work);
  platform.fs.AddDirectory("DISPLAY");
  platform.fs.AddFile(work + "/SFUSERS.DAT", user_file);
  platform.fs.AddFile(work + "/CALLERS.LOG", ReadFile(sample / "CALLERS.LOG"));
}

int LowestRowWritten(const Screen& screen) {
  for (int r = Screen::kRows; r >= 1; --r) {
    if (screen.RowText(r).find_first_not_of(' ') != std::string::npos) return r;
  }
  return 0;
}

struct Window {
  const char* name;
  SHORT columns, rows, buffer_rows, top;
  bool long_paths;
};

const Window kWindows[] = {
    {"sample, 80x25", 80, 25, 25, 0, false},
    {"long paths wrap, 80x25", 80, 25, 25, 0, true},
    {"24 rows", 80, 24, 24, 0, false},
    {"window scrolled down a longer buffer", 80, 25, 300, 120, false},
    {"window wider and taller than the screen", 100, 30, 30, 0, true},
    // The usual console of Windows: a window of 25 rows, or 24, on a buffer
    // of 9001, which the sessions before the run have scrolled down.
    {"the usual console's 25 rows, down its 9001-row buffer", 80, 25, 9001, 4000, true},
    {"the usual console's 24 rows, down its 9001-row buffer", 80, 24, 9001, 4000, true},
    {"the usual console's 24 rows, at the top of its buffer", 80, 24, 9001, 0, false},
    {"Windows 10's console, 120x30 down its 9001-row buffer", 120, 30, 9001, 4000, true},
};

// What the window of `buffer`, of `w`'s size, shows wrong after `screen`
// was drawn, empty when nothing: every cell of the
// screen's view, blanks in the console's own colours beyond it, the cursor
// where the screen has it, and after the final frame at column 1 below the
// lowest row written, for the prompt.
std::string WrongInWindow(const ScreenBuffer& buffer, const Window& w, const Screen& screen, bool final) {
  const ScreenView view = ViewOn(screen, LiveRowsFor(w.columns, w.rows));
  // After the final frame the prompt goes below the lowest row written:
  // from the window's last row its line end moves the window a row down the
  // buffer, or scrolls a buffer no taller than the window.
  int want_column = screen.CursorColumn(), want_row = screen.CursorRow() - view.Top;  // in the window
  if (final) {
    want_column = 1;
    want_row = LowestRowWritten(screen) - view.Top + 1;
  }
  const int shift = want_row >= w.rows ? 1 : 0;
  want_row -= shift;
  const int want_top = w.top + (shift != 0 && w.buffer_rows > w.rows ? 1 : 0);
  const std::vector<CHAR_INFO> window = buffer.Window();
  if (window.size() != static_cast<std::size_t>(w.columns * w.rows)) return "the window is not as it was made";
  std::string wrong;
  for (int y = 0; y < w.rows && wrong.empty(); ++y) {
    for (int x = 0; x < w.columns && wrong.empty(); ++x) {
      const CHAR_INFO& got = window[y * w.columns + x];
      WCHAR glyph = L' ';
      WORD colours = buffer.OwnColours();  // beyond the screen: blank
      if (x < Screen::kColumns && y + shift < view.Rows) {
        const Cell& cell = screen.At(x + 1, view.Top + y + shift);
        glyph = static_cast<WCHAR>(Cp437CodePoint(static_cast<unsigned char>(cell.Char)));
        colours = static_cast<WORD>(cell.Foreground | cell.Background << 4);
      }
      // The row that the prompt's line end brings in is blank in whatever
      // colours the console gives it.
      const bool any_colours = y + shift >= w.rows;
      if (got.Char.UnicodeChar != glyph || (!any_colours && (got.Attributes & 0xFF) != colours)) {
        wrong = "column " + std::to_string(x + 1) + ", row " + std::to_string(y + 1) + ": U+" +
                std::to_string(got.Char.UnicodeChar) + " in " + std::to_string(got.Attributes & 0xFF) + ", not U+" +
                std::to_string(glyph) + " in " + std::to_string(colours);
      }
    }
  }
  const CONSOLE_SCREEN_BUFFER_INFO info = buffer.Info();
  if (wrong.empty() && info.srWindow.Top != want_top) {
    wrong = "the window begins at buffer row " + std::to_string(info.srWindow.Top) + ", not " +
            std::to_string(want_top);
  }
  const int cursor_column = info.dwCursorPosition.X + 1;
  const int cursor_row = info.dwCursorPosition.Y - info.srWindow.Top;
  if (wrong.empty() && (cursor_column != want_column || cursor_row != want_row)) {
    wrong = "cursor at column " + std::to_string(cursor_column) + ", row " + std::to_string(cursor_row + 1) +
            " of the window, not column " + std::to_string(want_column) + ", row " + std::to_string(want_row + 1);
  }
  if (wrong.empty() && final && info.wAttributes != buffer.OwnColours()) {
    wrong = "the console's colours after the run are " + std::to_string(info.wAttributes) + ", not its own " +
            std::to_string(buffer.OwnColours());
  }
  return wrong;
}

// Draws frames into `buffer`, of `w`'s size, as a run's renderer does: VT
// text in UTF-8, or cells through the console API. Each frame's window is
// checked; the first that is wrong is reported. The console's code page is
// back when it goes.
class FrameCheck {
 public:
  FrameCheck(const ScreenBuffer& buffer, const Window& w, bool vt, int live_rows)
      : buffer_(buffer),
        window_(w),
        code_page_(::GetConsoleOutputCP()),
        cells_(buffer.Handle()),
        renderer_(buffer.Fd(), live_rows, vt ? nullptr : &cells_) {
    if (vt) ::SetConsoleOutputCP(CP_UTF8);
  }
  ~FrameCheck() { ::SetConsoleOutputCP(code_page_); }
  FrameCheck(const FrameCheck&) = delete;
  FrameCheck& operator=(const FrameCheck&) = delete;

  /// Draws `screen` at once, however soon after the frame before; `about`
  /// goes after the frame's number in a report.
  void Draw(const Screen& screen, bool final, const std::string& about = "") {
    if (final) {
      renderer_.Present(screen, true);
    } else {
      renderer_.PresentNow(screen);
    }
    ++frames_;
    if (const std::string wrong = WrongInWindow(buffer_, window_, screen, final);
        !wrong.empty() && wrong_frames_++ == 0) {
      ADD_FAILURE() << "frame " << frames_ << about << ": " << wrong;
    }
  }
  int Frames() const { return frames_; }
  int WrongFrames() const { return wrong_frames_; }

 private:
  const ScreenBuffer& buffer_;
  const Window& window_;
  const UINT code_page_;
  Win32ConsoleCells cells_;
  TerminalRenderer renderer_;
  int frames_ = 0, wrong_frames_ = 0;
};

// Draws every frame of a run into the buffer, VT text or cells, and checks
// the window after each.
void ExpectRunDrawn(const Window& w, bool vt) {
  SCOPED_TRACE(std::string(w.name) + (vt ? ", VT text" : ", console cells"));
  ScreenBuffer buffer(w.columns, w.rows, w.buffer_rows, w.top);
  if (!buffer.WhyNot().empty()) GTEST_SKIP() << buffer.WhyNot();
  ASSERT_TRUE(buffer.SetVt(vt));

  const int live_rows = TerminalRenderer::LiveRows(buffer.Fd());
  ASSERT_EQ(live_rows, w.rows >= 25 ? 25 : 24);
  FrameCheck check(buffer, w, vt, live_rows);

  FakePlatform platform;
  LayOutBbs(platform, w.long_paths);
  if (::testing::Test::HasFatalFailure()) return;
  // Every frame drawn, however soon after the one before.
  platform.on_present = [&](const Screen& screen, bool final) { check.Draw(screen, final); };
  EXPECT_EQ(RunOrvanta(platform), 0);
  // The console presents at each of its steps and at every
  // Console::kCountersPerPresent-th counter: the sample's run, with fewer
  // records and calls than that, gives a frame for each step.
  EXPECT_GE(check.Frames(), 15);
  EXPECT_EQ(check.WrongFrames(), 0) << "of " << check.Frames() << " frames";
}

TEST(ConsoleScreen, TheConsoleApiDrawsEveryFrameOfARun) {
  for (const Window& w : kWindows) ExpectRunDrawn(w, false);
}

TEST(ConsoleScreen, VtTextGivesTheSameCells) {
  if (const std::string why = WhyNoVtHere(); !why.empty()) GTEST_SKIP() << why;
  for (const Window& w : kWindows) ExpectRunDrawn(w, true);
}

// Frames that go on past a run's screen, a line each, down to the bottom
// row and on, scrolling the screen, then a last line left on the bottom row
// for the prompt to follow. No run of today's gets so far (with every path
// and the skip list at their longest, a complete one ends above row 23),
// but on 24 rows the view must follow the screen down, and the window show
// its bottom row, whatever the buffer's height and the window's place in it.
void ExpectBottomRowDrawn(const Window& w, bool vt) {
  SCOPED_TRACE(std::string(w.name) + (vt ? ", VT text" : ", console cells") + ", down to the bottom row");
  ScreenBuffer buffer(w.columns, w.rows, w.buffer_rows, w.top);
  if (!buffer.WhyNot().empty()) GTEST_SKIP() << buffer.WhyNot();
  ASSERT_TRUE(buffer.SetVt(vt));
  const int live_rows = TerminalRenderer::LiveRows(buffer.Fd());
  EXPECT_EQ(live_rows, w.rows >= 25 ? 25 : 24) << "the window's rows, not the buffer's";
  FrameCheck check(buffer, w, vt, live_rows);

  Screen screen;
  screen.SetColors(14, 1);
  screen.ClrScr();
  screen.SetColors(1, 7);
  screen.ClrEol();
  screen.Write("       " + std::string(kProgramVersion));
  screen.NewLine();
  screen.SetColors(14, 1);
  auto draw = [&](bool final) {
    check.Draw(screen, final, " (cursor on screen row " + std::to_string(screen.CursorRow()) + ")");
  };
  draw(false);
  for (int line = 2; line <= Screen::kRows + 2; ++line) {
    screen.Write("\xFB  Line " + std::to_string(line));
    screen.NewLine();
    draw(false);
  }
  screen.Write(">  Everything ready! Have a nice day!");
  draw(false);
  draw(true);
  EXPECT_EQ(check.WrongFrames(), 0) << "of " << check.Frames() << " frames";
}

TEST(ConsoleScreen, TheConsoleApiFollowsTheScreenToTheBottomRow) {
  for (const Window& w : kWindows) ExpectBottomRowDrawn(w, false);
}

TEST(ConsoleScreen, VtTextFollowsTheScreenToTheBottomRow) {
  if (const std::string why = WhyNoVtHere(); !why.empty()) GTEST_SKIP() << why;
  for (const Window& w : kWindows) ExpectBottomRowDrawn(w, true);
}

// A console on which the screen is not drawn live, as a sysop's may be: too
// small, TERM=dumb, in the code page of a Western European or an American
// DOS, with or without VT processing. The final screen is then written once,
// as lines at the cursor: each must reach the console's cells as the
// characters it is ("\u221A", "\u2591", "\u2593"), whatever the code page,
// not as its UTF-8 bytes read in that code page ("\u0393\u00EA\u00DC" for
// the check mark in 437).
struct PlainConsole {
  const char* name;
  SHORT columns, rows;
  UINT code_page;
  const char* term;  // null: unset
};

const PlainConsole kPlainConsoles[] = {
    {"60x25, narrower than the screen, code page 437", 60, 25, 437, nullptr},
    {"80x20, shorter than the screen, code page 437", 80, 20, 437, nullptr},
    {"40x10, code page 850", 40, 10, 850, nullptr},
    {"80x25, TERM=dumb, code page 437", 80, 25, 437, "dumb"},
    {"100x30, TERM=dumb, code page 850", 100, 30, 850, "dumb"},
};

// TERM as the case has it while the object lives, then as it was.
class TermSetting {
 public:
  explicit TermSetting(const char* term) {
    if (const char* was = std::getenv("TERM")) was_ = was;
    ::_putenv_s("TERM", term != nullptr ? term : "");
  }
  ~TermSetting() { ::_putenv_s("TERM", was_ ? was_->c_str() : ""); }
  TermSetting(const TermSetting&) = delete;
  TermSetting& operator=(const TermSetting&) = delete;

 private:
  std::optional<std::string> was_;
};

// The console's text as a person reads it: each cell's character, in
// UTF-8, hex-escaped where it is not ASCII.
std::string Shown(const CHAR_INFO* cells, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const unsigned unit = cells[i].Char.UnicodeChar;
    if (unit >= 0x20 && unit < 0x7F) {
      text += static_cast<char>(unit);
    } else {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", unit);
      text += escaped;
    }
  }
  return text;
}

void ExpectPlainRowsShown(const PlainConsole& c, bool vt) {
  SCOPED_TRACE(std::string(c.name) + (vt ? ", VT processing on" : ", VT processing off"));
  // Below the prompt, on a buffer taller than the window as a console's
  // is, where the lines may scroll the window down.
  constexpr SHORT kBufferRows = 300, kPromptRow = 4;
  ScreenBuffer buffer(c.columns, c.rows, kBufferRows, 0);
  if (!buffer.WhyNot().empty()) GTEST_SKIP() << buffer.WhyNot();
  if (!buffer.SetVt(vt)) GTEST_SKIP() << "the console refuses virtual-terminal processing " << (vt ? "on" : "off");
  const UINT code_page = ::GetConsoleOutputCP();
  if (!::SetConsoleOutputCP(c.code_page)) GTEST_SKIP() << "the console refuses code page " << c.code_page;
  DWORD done = 0;
  const DWORD below = c.columns * (kBufferRows - kPromptRow - 1);
  ::FillConsoleOutputCharacterW(buffer.Handle(), L' ', below, {0, kPromptRow + 1}, &done);
  ::SetConsoleCursorPosition(buffer.Handle(), {0, kPromptRow + 1});

  FakePlatform platform;
  LayOutBbs(platform, false);
  // Glyphs of the top half of code page 437 in the skip list, which the
  // screen shows as read: light and dark shade.
  platform.fs.AddFile("KELVARO.CFG", "Velmor BBS\r\nWORK\\\r\nDISPLAY\\BULLET1\r\n#1 \xB0\xB2 #26\r\n");
  Screen last;
  {
    TermSetting term(c.term);
    const int live_rows = TerminalRenderer::LiveRows(buffer.Fd());
    EXPECT_EQ(live_rows, 0);
    TerminalRenderer renderer(buffer.Fd(), live_rows);
    platform.on_present = [&](const Screen& screen, bool final) {
      renderer.Present(screen, final);
      if (final) last = screen;
    };
    EXPECT_EQ(RunOrvanta(platform), 0);
  }
  ::SetConsoleOutputCP(code_page);

  // Each row of the screen from column 1 of the row below the prompt, one
  // after the other, a row wider than the buffer going on in the next.
  const SHORT width = buffer.Info().dwSize.X;
  SHORT y = kPromptRow + 1;
  int shown_rows = 0;
  for (int r = 1; r <= LowestRowWritten(last); ++r) {
    std::string text = last.RowText(r);
    text.resize(text.find_last_not_of(' ') == std::string::npos ? 0 : text.find_last_not_of(' ') + 1);
    const SHORT lines = static_cast<SHORT>(std::max<std::size_t>(1, (text.size() + width - 1) / width));
    const std::vector<CHAR_INFO> cells = buffer.Rows(y, lines);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(width * lines));
    std::vector<CHAR_INFO> want(cells.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      want[i].Char.UnicodeChar =
          i < text.size() ? static_cast<WCHAR>(Cp437CodePoint(static_cast<unsigned char>(text[i]))) : L' ';
    }
    EXPECT_EQ(Shown(cells.data(), cells.size()), Shown(want.data(), want.size())) << "screen row " << r;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((cells[i].Attributes & 0xFF) != buffer.OwnColours()) {
        ADD_FAILURE() << "screen row " << r << ", column " << i + 1 << " in colours " << (cells[i].Attributes & 0xFF)
                      << ", not the console's own " << buffer.OwnColours();
        break;
      }
    }
    y += lines;
    ++shown_rows;
  }
  EXPECT_EQ(shown_rows, 13) << "a complete run's rows";
  // The prompt after the run at column 1 of the row below the last.
  const CONSOLE_SCREEN_BUFFER_INFO info = buffer.Info();
  EXPECT_EQ(info.dwCursorPosition.X, 0);
  EXPECT_EQ(info.dwCursorPosition.Y, y);
}

TEST(ConsoleScreen, TheFinalScreenReachesTheConsoleAsItsCharacters) {
  for (const PlainConsole& c : kPlainConsoles) {
    for (const bool vt : {false, true}) ExpectPlainRowsShown(c, vt);
  }
}

}  // namespace
}  // namespace orvanta
