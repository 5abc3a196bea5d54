#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"

namespace orvanta {
namespace {

// A VT terminal of 80 columns and 25 (or fewer) rows that understands what
// the renderer sends: cursor placing, clearing, colours and UTF-8 text. It
// turns the bytes back into cells so that a test can compare them with the
// screen that was drawn, and refuses anything placed below its last row.
class TerminalModel {
 public:
  explicit TerminalModel(int rows = 25) : rows_(rows) {
    // Byte 0x00 shows as a blank too; a blank reads back as 0x20.
    for (int b = 1; b <= 255; ++b) glyphs_[Cp437CodePoint(static_cast<unsigned char>(b))] = static_cast<char>(b);
    cells_.fill(Cell{' ', 7, 0});
  }

  // Applies `bytes`; false on anything it does not expect.
  bool Feed(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        if (!Sequence(bytes, &i)) return false;
      } else if (bytes[i] == '\r') {
        column = 1;
        ++i;
      } else if (bytes[i] == '\n') {
        LineFeed();
        ++i;
      } else if (!Glyph(bytes, &i)) {
        return false;
      }
    }
    return true;
  }

  const Cell& At(int column, int row) const { return cells_[(row - 1) * 80 + (column - 1)]; }
  int row = 1, column = 1;
  int scrolled = 0;  // rows scrolled off the top by line feeds on the last row
  int cells_written = 0;  // glyphs put in a cell, since the model was made

 private:
  // Down a row; on the last row the rows move up and a blank row in the
  // colours in force comes in at the bottom.
  void LineFeed() {
    if (row < rows_) {
      ++row;
      return;
    }
    ++scrolled;
    std::copy(cells_.begin() + 80, cells_.begin() + rows_ * 80, cells_.begin());
    std::fill(cells_.begin() + (rows_ - 1) * 80, cells_.begin() + rows_ * 80, Cell{' ', foreground_, background_});
  }

  bool Sequence(const std::string& bytes, std::size_t* i) {
    if (*i + 1 >= bytes.size() || bytes[*i + 1] != '[') return false;
    std::size_t end = *i + 2;
    while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) ++end;
    if (end == bytes.size()) return false;
    std::vector<int> params;
    std::string digits;
    for (std::size_t k = *i + 2; k <= end; ++k) {
      if (k == end || bytes[k] == ';') {
        params.push_back(digits.empty() ? 0 : std::stoi(digits));
        digits.clear();
      } else {
        digits += bytes[k];
      }
    }
    *i = end + 1;
    switch (bytes[end]) {
      case 'H':
        row = params.size() > 0 && params[0] > 0 ? params[0] : 1;
        column = params.size() > 1 && params[1] > 0 ? params[1] : 1;
        return row <= rows_ && column <= 80;
      case 'J':
        if (params != std::vector<int>{2}) return false;
        cells_.fill(Cell{' ', foreground_, background_});
        return true;
      case 'm':
        return Colours(params);
      default:
        return false;
    }
  }

  bool Colours(const std::vector<int>& params) {
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int p : params) {
      if (p == 0) {
        foreground_ = 7;
        background_ = 0;
      } else if (p >= 30 && p <= 37) {
        foreground_ = static_cast<std::uint8_t>(kAnsiToPc[p - 30]);
      } else if (p >= 90 && p <= 97) {
        foreground_ = static_cast<std::uint8_t>(8 + kAnsiToPc[p - 90]);
      } else if (p >= 40 && p <= 47) {
        background_ = static_cast<std::uint8_t>(kAnsiToPc[p - 40]);
      } else {
        return false;
      }
    }
    return true;
  }

  bool Glyph(const std::string& bytes, std::size_t* i) {
    const auto lead = static_cast<unsigned char>(bytes[*i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    if (*i + length > bytes.size()) return false;
    char32_t cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(bytes[*i + k]) & 0x3F);
    *i += length;
    const auto glyph = glyphs_.find(cp);
    if (glyph == glyphs_.end() || column > 80) return false;  // no wrapping is ever asked for
    cells_[(row - 1) * 80 + (column - 1)] = Cell{glyph->second, foreground_, background_};
    ++cells_written;
    ++column;
    return true;
  }

  int rows_;
  std::map<char32_t, char> glyphs_;
  std::array<Cell, 80 * 25> cells_{};
  std::uint8_t foreground_ = 7, background_ = 0;
};

// The terminal's rows are the screen's rows of `view`, and the cursor the
// screen's unless `with_cursor` is false.
void ExpectShows(const TerminalModel& terminal, const Screen& screen, const std::string& name,
                 ScreenView view = {}, bool with_cursor = true) {
  for (int t = 1; t <= view.Rows; ++t) {
    const int r = view.Top + t - 1;
    for (int c = 1; c <= Screen::kColumns; ++c) {
      ASSERT_EQ(terminal.At(c, t), screen.At(c, r)) << name << " at column " << c << ", screen row " << r;
    }
  }
  if (!with_cursor) return;
  EXPECT_EQ(terminal.row, screen.CursorRow() - view.Top + 1) << name;
  EXPECT_EQ(terminal.column, screen.CursorColumn()) << name;
}

// A screen like the run's: a grey banner row over a blue screen, text in
// several colours, the box and mark characters, text on the bottom row.
Screen RunLikeScreen() {
  Screen screen;
  screen.SetColors(14, 1);
  screen.ClrScr();
  screen.SetColors(1, 7);
  screen.ClrEol();
  screen.Write("       ORVANTA");
  screen.NewLine();
  screen.SetColors(14, 1);
  screen.GotoXY(1, 5);
  screen.Write("\xFB  Reading Kelvaro.cfg.. \xB1\xCD\xDB\xF6\xFA");
  screen.SetColors(4, 7);
  screen.GotoXY(50, 4);
  screen.Write(" Processing record #12.. ");
  screen.SetColors(15, 0);
  screen.GotoXY(2, 25);
  screen.Write(std::string(78, '\xDB'));
  screen.GotoXY(1, 14);
  return screen;
}

TEST(RenderPlain, TrimsBlanksAndDropsEmptyRowsAtTheEnd) {
  const struct {
    const char* name;
    void (*draw)(Screen&);
    std::string plain;
  } cases[] = {
      {"blank screen", [](Screen&) {}, ""},
      {"blue blanks are blanks",
       [](Screen& s) {
         s.SetColors(14, 1);
         s.ClrScr();
       },
       ""},
      {"trailing blanks and empty rows",
       [](Screen& s) {
         s.Write("  lead  ");
         s.GotoXY(1, 3);
         s.Write("third");
       },
       "  lead\n\nthird\n"},
      {"full row", [](Screen& s) { s.Write(std::string(80, 'x')); }, std::string(80, 'x') + "\n"},
      {"code page 437 as UTF-8", [](Screen& s) { s.Write("\xFB \xB1\xCD\xDB\xF6\xFA"); },
       "\u221A \u2592\u2550\u2588\u00F7\u00B7\n"},
      {"bottom row", [](Screen& s) {
         s.GotoXY(1, 25);
         s.Write("last");
       },
       std::string(24, '\n') + "last\n"},
  };
  for (const auto& c : cases) {
    Screen screen;
    c.draw(screen);
    EXPECT_EQ(RenderPlain(screen), c.plain) << c.name;
    std::string crlf;
    for (const char ch : c.plain) (ch == '\n' ? crlf += "\r\n" : crlf += ch);
    EXPECT_EQ(RenderPlain(screen, "\r\n"), crlf) << c.name << ", CR LF";
  }
}

TEST(AnsiColors, MapsThePcPaletteToAnsiOrder) {
  const struct {
    int foreground, background;
    const char* ansi;
  } cases[] = {
      {1, 7, "0;34;47"}, {14, 1, "0;93;44"}, {4, 7, "0;31;47"}, {7, 0, "0;37;40"},
      {0, 3, "0;30;46"}, {9, 4, "0;94;41"}, {15, 6, "0;97;43"}, {8, 2, "0;90;42"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiColors(c.foreground, c.background), c.ansi) << c.foreground << "/" << c.background;
  }
}

// Every PC colour as a foreground over every one of the eight backgrounds:
// the bright eight (8 to 15) are ANSI's bright foregrounds 90 to 97.
TEST(AnsiColors, EveryPcColourHasItsAnsiCode) {
  const struct {
    int pc;
    const char* name;
    int foreground;  // its ANSI foreground; 10 less is its background, for 0 to 7
  } colours[] = {
      {0, "black", 30},        {1, "blue", 34},          {2, "green", 32},       {3, "cyan", 36},
      {4, "red", 31},          {5, "magenta", 35},       {6, "brown", 33},       {7, "light grey", 37},
      {8, "dark grey", 90},    {9, "light blue", 94},    {10, "light green", 92}, {11, "light cyan", 96},
      {12, "light red", 91},   {13, "light magenta", 95}, {14, "yellow", 93},    {15, "white", 97},
  };
  for (const auto& fg : colours) {
    for (const auto& bg : colours) {
      if (bg.pc > 7) continue;
      const std::string expected =
          "0;" + std::to_string(fg.foreground) + ";" + std::to_string(bg.foreground + 10);
      EXPECT_EQ(AnsiColors(fg.pc, bg.pc), expected) << fg.name << " on " << bg.name;
    }
  }
}

TEST(RenderFrame, AFirstFrameDrawsTheWholeScreen) {
  const Screen screen = RunLikeScreen();
  const std::string frame = RenderFrame(screen, nullptr);
  EXPECT_EQ(frame.rfind("\x1b[H\x1b[2J", 0), 0u);
  TerminalModel terminal;
  terminal.Feed("\x1b[0;32;45mjunk left by the shell");
  ASSERT_TRUE(terminal.Feed(frame));
  ExpectShows(terminal, screen, "first frame");
}

TEST(RenderFrame, ALaterFrameRepaintsOnlyWhatChanged) {
  const Screen before = RunLikeScreen();
  Screen now = before;
  now.SetColors(4, 7);
  now.GotoXY(50, 4);
  now.Write(" Processing record #13.. ");
  now.SetColors(14, 1);
  now.GotoXY(1, 6);
  now.Write("\xFB  Checking WORK\\SFUSERS.DAT..");
  // A change on the next row one column further on needs its own placing.
  now.GotoXY(10, 20);
  now.Write("a");
  now.GotoXY(11, 21);
  now.Write("b");
  now.GotoXY(1, 14);

  TerminalModel terminal;
  ASSERT_TRUE(terminal.Feed(RenderFrame(before, nullptr)));
  const std::string frame = RenderFrame(now, &before);
  ASSERT_TRUE(terminal.Feed(frame));
  ExpectShows(terminal, now, "later frame");
  EXPECT_EQ(frame.find("Processing"), std::string::npos) << "unchanged cells repainted";
  EXPECT_EQ(frame.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(RenderFrame(now, &now), "\x1b[14;1H") << "nothing changed";
}

// Cells that differ from the one before them in their background alone,
// in a first frame and as the only change of a later one: each is drawn
// in its own background, not the one the pen had.
TEST(RenderFrame, ABackgroundAloneChangesThePen) {
  Screen before;
  before.SetColors(7, 0);
  before.Write("ab");
  before.SetColors(7, 5);
  before.Write("cd");
  before.SetColors(7, 0);
  before.Write("ef");
  Screen now = before;
  now.GotoXY(1, 1);
  now.SetColors(7, 4);
  now.Write("a");
  now.GotoXY(6, 1);
  now.SetColors(7, 5);
  now.Write("f");

  TerminalModel terminal;
  ASSERT_TRUE(terminal.Feed(RenderFrame(before, nullptr)));
  ExpectShows(terminal, before, "first frame");
  const std::string frame = RenderFrame(now, &before);
  ASSERT_TRUE(terminal.Feed(frame));
  ExpectShows(terminal, now, "later frame");
  EXPECT_EQ(frame.find_first_of("bcde"), std::string::npos) << "unchanged cells repainted";
}

// The run's screen up to its closing line, nothing on the bottom row.
Screen CompleteRunScreen() {
  Screen screen = RunLikeScreen();
  screen.SetColors(14, 1);
  screen.GotoXY(1, 25);
  screen.ClrEol();
  screen.GotoXY(1, 13);
  screen.Write(">  Everything ready! Have a nice day!");
  screen.NewLine();
  return screen;
}

// A file of its own under the temporary folder, removed when it goes.
class ScratchFile {
 public:
  ScratchFile()
      : path_(std::filesystem::temp_directory_path() /
              ("orvanta-terminal-" + std::to_string(std::random_device{}()))),
        file_(std::fopen(path_.string().c_str(), "wb")) {}
  ~ScratchFile() {
    if (file_ != nullptr) std::fclose(file_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  int fd() const { return file_ == nullptr ? -1 : fileno(file_); }
  std::string Contents() {
    std::fflush(file_);
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::filesystem::path path_;
  std::FILE* file_;
};

// Everything the renderer writes to a file, for each way of showing: live
// on a terminal of `live_rows` rows, or with 0 as plain rows.
std::string Shown(int live_rows, const std::vector<std::pair<Screen, bool>>& presents) {
  ScratchFile file;
  if (file.fd() < 0) return "no scratch file";
  {
    TerminalRenderer renderer(file.fd(), live_rows);
    for (const auto& [screen, final] : presents) renderer.Present(screen, final);
  }
  return file.Contents();
}

// However the run ends, the shell's prompt comes in its own colours at
// column 1 below the lowest row written, wherever the cursor was left: the
// screen stays as drawn, and scrolls up a row where it fills the terminal.
TEST(TerminalRenderer, ALiveTerminalEndsBelowTheLowestRowWrittenInItsOwnColours) {
  Screen first;
  first.Write("first");
  // A failure in the user file scan: its message at the cursor, behind the
  // record counter on row 4, runs on into row 5, above the lowest text.
  Screen failed = RunLikeScreen();
  failed.SetColors(14, 1);
  failed.GotoXY(1, 25);
  failed.ClrEol();
  failed.GotoXY(1, 9);
  failed.Write(">  Skipping records: #1 #26 #103.");
  failed.SetColors(4, 7);
  failed.GotoXY(50, 4);
  failed.Write(" Processing record #12.. ");
  failed.Write("Runtime error 100 at 0002:00B4.");
  failed.NewLine();
  const struct {
    const char* name;
    Screen screen;
    int rows;
    ScreenView view;  // the screen's rows in the terminal once the run ends,
                      // fewer than it has where a row scrolled in below
    int prompt_row;   // the terminal's
  } cases[] = {
      {"complete", CompleteRunScreen(), 25, {1, 25}, 14},
      {"cursor left mid-screen", failed, 25, {1, 25}, 10},
      {"cursor left mid-screen, 24 rows", failed, 24, {1, 24}, 10},
      {"text on the bottom row", RunLikeScreen(), 25, {2, 24}, 25},
      {"text on the bottom row, 24 rows", RunLikeScreen(), 24, {3, 23}, 24},
  };
  for (const auto& c : cases) {
    const std::string bytes = Shown(c.rows, {{first, false}, {c.screen, true}});
    TerminalModel terminal(c.rows);
    ASSERT_TRUE(terminal.Feed(bytes)) << c.name;
    ExpectShows(terminal, c.screen, c.name, c.view, false);
    EXPECT_EQ(terminal.row, c.prompt_row) << c.name;
    EXPECT_EQ(terminal.column, 1) << c.name;
    TerminalModel prompt = terminal;
    ASSERT_TRUE(prompt.Feed("$")) << c.name;
    EXPECT_EQ(prompt.At(1, c.prompt_row), (Cell{'$', 7, 0})) << c.name << ": the prompt in the shell's colours";
    if (c.view.Rows < c.rows) {
      for (int col = 1; col <= Screen::kColumns; ++col) {
        ASSERT_EQ(terminal.At(col, c.prompt_row), (Cell{' ', 7, 0})) << c.name << ": the row scrolled in, column " << col;
      }
    }
  }
}

// Before a wait the screen is drawn at once, even right after a frame; on
// no live screen nothing is written until the end.
TEST(TerminalRenderer, PresentNowDrawsEvenRightAfterAFrame) {
  Screen first;
  first.Write("first");
  const Screen last = RunLikeScreen();
  for (const int live_rows : {25, 0}) {
    ScratchFile file;
    ASSERT_GE(file.fd(), 0);
    TerminalRenderer renderer(file.fd(), live_rows);
    renderer.Present(first, false);
    renderer.PresentNow(last);
    const std::string bytes = file.Contents();
    if (live_rows == 0) {
      EXPECT_EQ(bytes, "");
      continue;
    }
    TerminalModel terminal;
    ASSERT_TRUE(terminal.Feed(bytes));
    ExpectShows(terminal, last, "drawn now");
  }
}

TEST(TerminalRenderer, ElsewhereOnlyTheFinalScreenIsWrittenAsPlainRows) {
  Screen first;
  first.Write("first");
  const Screen last = RunLikeScreen();
  EXPECT_EQ(Shown(0, {{first, false}, {last, false}}), "");
  const std::string bytes = Shown(0, {{first, false}, {last, false}, {last, true}});
  EXPECT_EQ(bytes, RenderPlain(last, TerminalRenderer::kPlainLineEnd));
  EXPECT_EQ(bytes.find('\x1b'), std::string::npos);
}

TEST(ViewOn, ShowsRows1To24UntilTheCursorOrTextReachesRow25) {
  const Screen complete = CompleteRunScreen();
  const struct {
    const char* name;
    Screen screen;
    int rows;
    ScreenView view;
  } cases[] = {
      {"25 rows show all", RunLikeScreen(), 25, {1, 25}},
      {"more rows show all", RunLikeScreen(), 50, {1, 25}},
      {"nothing on row 25", complete, 24, {1, 24}},
      {"text on row 25", RunLikeScreen(), 24, {2, 24}},
      {"cursor on row 25",
       [&] {
         Screen s = complete;
         s.GotoXY(1, 25);
         return s;
       }(),
       24, {2, 24}},
      {"the cursor on row 1 stays in view",
       [] {
         Screen s = RunLikeScreen();
         s.GotoXY(1, 1);
         return s;
       }(),
       24, {1, 24}},
      {"a line ended on row 25 scrolls, the cursor stays there",
       [&] {
         Screen s = complete;
         s.GotoXY(1, 25);
         s.Write("wrapped text");
         s.NewLine();
         return s;
       }(),
       24, {2, 24}},
  };
  for (const auto& c : cases) {
    const ScreenView view = ViewOn(c.screen, c.rows);
    EXPECT_EQ(view.Top, c.view.Top) << c.name;
    EXPECT_EQ(view.Rows, c.view.Rows) << c.name;
  }
}

TEST(LiveRowsFor, TakesTerminalsOfAtLeast80x24) {
  const struct {
    int columns, rows, live_rows;
  } cases[] = {{80, 25, 25}, {132, 50, 25}, {80, 24, 24}, {200, 24, 24}, {79, 25, 0}, {80, 23, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(LiveRowsFor(c.columns, c.rows), c.live_rows) << c.columns << "x" << c.rows;
  }
}

TEST(TerminalRenderer, On24RowsTheLiveScreenFollowsTheCursorToRow25) {
  const Screen early = CompleteRunScreen();
  Screen late = early;
  late.GotoXY(1, 25);
  late.Write("on the bottom row");

  TerminalModel terminal(24);  // refuses anything placed on a 25th row
  ASSERT_TRUE(terminal.Feed(Shown(24, {{early, false}})));
  ExpectShows(terminal, early, "rows 1 to 24", {1, 24});

  TerminalModel followed(24);
  ASSERT_TRUE(followed.Feed(Shown(24, {{early, false}, {late, true}})));
  EXPECT_EQ(followed.scrolled, 1) << "the prompt's line end from the bottom row";
  ExpectShows(followed, late, "rows 2 to 25, then the prompt's row", {3, 23}, false);
}

// The cells of `view` in which `now` differs from `before`; all of them
// when nothing was shown before.
int ChangedCells(const Screen& now, const Screen* before, ScreenView view) {
  int changed = 0;
  for (int r = view.Top; r < view.Top + view.Rows; ++r) {
    for (int c = 1; c <= Screen::kColumns; ++c) changed += before == nullptr || now.At(c, r) != before->At(c, r);
  }
  return changed;
}

// Frame after frame of a run, on 24 and on 25 rows, the renderer writes
// only the cells that changed since the frame before, counted in what it
// sends to the terminal; the whole view only for the first frame and, on
// 24 rows, once the view moves down to show row 25.
TEST(TerminalRenderer, EachFrameWritesOnlyTheCellsThatChanged) {
  std::vector<std::pair<std::string, Screen>> steps;
  Screen screen = CompleteRunScreen();
  steps.emplace_back("first frame", screen);
  screen.SetColors(4, 7);
  screen.GotoXY(50, 4);
  screen.Write(" Processing record #13.. ");
  steps.emplace_back("one digit", screen);
  screen.SetColors(14, 1);
  screen.GotoXY(1, 15);
  screen.Write("\xFB  Checking WORK\\CALLERS.LOG..");
  steps.emplace_back("a new line", screen);
  screen.SetColors(14, 7);
  screen.GotoXY(1, 15);
  screen.Write("\xFB");
  steps.emplace_back("a colour alone", screen);
  screen.SetColors(15, 0);
  screen.GotoXY(2, 25);
  screen.Write("on the bottom row");
  steps.emplace_back("text on row 25", screen);
  screen.GotoXY(50, 4);
  screen.SetColors(4, 7);
  screen.Write(" Processing record #14.. ");
  steps.emplace_back("another digit", screen);

  for (const int rows : {25, 24}) {
    ScratchFile file;
    ASSERT_GE(file.fd(), 0);
    TerminalRenderer renderer(file.fd(), rows);
    TerminalModel terminal(rows);
    std::size_t read = 0;
    const Screen* before = nullptr;
    ScreenView before_view;
    for (const auto& [name, now] : steps) {
      const std::string label = name + ", " + std::to_string(rows) + " rows";
      renderer.PresentNow(now);
      const std::string bytes = file.Contents();
      const int written = terminal.cells_written;
      ASSERT_TRUE(terminal.Feed(bytes.substr(read))) << label;
      read = bytes.size();
      const ScreenView view = ViewOn(now, rows);
      ExpectShows(terminal, now, label, view);
      EXPECT_EQ(terminal.cells_written - written, ChangedCells(now, view == before_view ? before : nullptr, view))
          << label;
      before = &now;
      before_view = view;
    }
  }
}

TEST(TerminalRenderer, AFileIsNoTerminal) {
  ScratchFile file;
  ASSERT_GE(file.fd(), 0);
  EXPECT_EQ(TerminalRenderer::LiveRows(file.fd()), 0);
}

}  // namespace
}  // namespace orvanta
