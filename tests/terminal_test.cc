// Runs of the built program in real terminals (tmux panes) of the sizes and
// kinds people have: what a person sees, colours included, and the shell's
// colours after it.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/cp437.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

// What the terminal shows in one cell, colours as SGR numbers (39 and 49
// are the terminal's own colours).
struct TerminalCell {
  char32_t Glyph = U' ';
  int Foreground = 39;
  int Background = 49;
};

using TerminalRows = std::vector<std::vector<TerminalCell>>;

void ApplySgr(const std::vector<int>& params, TerminalCell* pen) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      *pen = TerminalCell{};
    } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97) || p == 39) {
      pen->Foreground = p;
    } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107) || p == 49) {
      pen->Background = p;
    } else if (p == 38 || p == 48) {  // 256 or true colour: never what we send
      const int value = i + 1 < params.size() && params[i + 1] == 5 ? 1000 : 2000;
      (p == 38 ? pen->Foreground : pen->Background) = value;
      i += value == 1000 ? 2 : 4;
    }
  }
}

// The cells of `capture-pane -p -e -N`: rows of UTF-8 text with SGR
// sequences wherever the colours change, carried over from row to row.
TerminalRows ParseCapture(const std::string& capture) {
  TerminalRows rows(1);
  TerminalCell pen;
  for (std::size_t i = 0; i < capture.size();) {
    const auto byte = static_cast<unsigned char>(capture[i]);
    if (byte == '\n') {
      rows.emplace_back();
      ++i;
    } else if (byte == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = i + 2;
      std::vector<int> params(1, 0);
      while (end < capture.size() && (std::isdigit(static_cast<unsigned char>(capture[end])) || capture[end] == ';')) {
        if (capture[end] == ';') params.push_back(0);
        else params.back() = params.back() * 10 + (capture[end] - '0');
        ++end;
      }
      if (end < capture.size() && capture[end] == 'm') ApplySgr(params, &pen);
      i = end + 1;
    } else {
      const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      char32_t cp = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
      for (std::size_t k = 1; k < length && i + k < capture.size(); ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(capture[i + k]) & 0x3F);
      }
      TerminalCell cell = pen;
      cell.Glyph = cp;
      rows.back().push_back(cell);
      i += length;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// A row's text in UTF-8, trailing blanks dropped.
std::string RowText(const std::vector<TerminalCell>& row) {
  std::string text;
  for (const TerminalCell& cell : row) AppendUtf8(cell.Glyph, text);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A tmux server of our own, its socket in the test's folder, so that
// parallel tests and a tmux the developer runs are left alone and nothing
// stays behind.
class Tmux {
 public:
  explicit Tmux(const TempDir& dir) : socket_(dir.path() + "/tmux.socket") {}
  ~Tmux() { Shell(Prefix() + "kill-server 2>/dev/null"); }
  std::string Prefix() const { return "tmux -S '" + socket_ + "' -f /dev/null "; }
  void Start(const std::string& command, int columns = 80, int rows = 25) const {
    Shell(Prefix() + "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " \"" +
          command + "\" 2>&1");
  }
  std::string Capture() const { return Shell(Prefix() + "capture-pane -p -e -N 2>/dev/null"); }

 private:
  std::string socket_;
};

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// The sample BBS run in a tmux pane of `columns` x `rows`, the program
// started behind `prefix` (e.g. "TERM=dumb"); then a shell's prompt,
// "PROMPT", in its own colours. The pane's cells once the prompt shows.
TerminalRows RunSampleInPane(int columns, int rows, const std::string& prefix, int* status) {
  TempDir dir;
  LayOutSample(dir);
  dir.Write("run.sh", prefix + " '" + ProgramPath() + "'\necho $? > status\nprintf PROMPT\nexec sleep 60\n");
  Tmux tmux(dir);
  tmux.Start("cd '" + dir.path() + "' && exec sh run.sh", columns, rows);

  std::string capture;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    capture = tmux.Capture();
    if (capture.find("PROMPT") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(capture.find("PROMPT"), std::string::npos) << "the run did not end in time:\n" << capture;
  const std::string text = dir.Read("status");
  *status = text.empty() ? -1 : std::atoi(text.c_str());
  return ParseCapture(capture);
}

// What a run whose output is not a terminal prints, then the prompt right
// below it: the text every pane below shows.
std::string PipedSampleThenPrompt() {
  TempDir piped;
  LayOutSample(piped);
  return MaskFreeMemory(RunProgram(piped.path()).output) + "PROMPT\n";
}

std::string ShownText(const TerminalRows& rows) {
  std::string shown;
  for (const auto& row : rows) shown += RowText(row) + "\n";
  while (shown.size() >= 2 && shown.substr(shown.size() - 2) == "\n\n") shown.pop_back();
  return MaskFreeMemory(shown);
}

// Row 1 blue on light grey; the counters red on light grey; everything
// else yellow on blue, to the pane's bottom row; the prompt in the shell's
// colours.
void ExpectRunColours(const TerminalRows& rows, const std::string& pane) {
  const std::string record_counter = " Processing record #39.. ";
  const std::string call_counter = " Processing call #135.. ";
  for (std::size_t r = 1; r <= rows.size(); ++r) {
    for (std::size_t c = 1; c <= rows[r - 1].size(); ++c) {
      const TerminalCell& cell = rows[r - 1][c - 1];
      int fg = 93, bg = 44;
      const char* what = "step";
      if (r == 1) {
        fg = 34, bg = 47, what = "banner";
      } else if ((r == 4 && c >= 50 && c < 50 + record_counter.size()) ||
                 (r == 6 && c >= 50 && c < 50 + call_counter.size())) {
        fg = 31, bg = 47, what = "counter";
      } else if (r == 14 && c <= 6) {
        fg = 39, bg = 49, what = "prompt";
      }
      ASSERT_EQ(cell.Foreground, fg) << pane << ": " << what << " colours at column " << c << ", row " << r;
      ASSERT_EQ(cell.Background, bg) << pane << ": " << what << " colours at column " << c << ", row " << r;
    }
  }
}

// The live screen on 80x25 and on the 80x24 of most terminal emulators
// (whose rows 1 to 24 hold all the run writes); the plain final screen on a
// narrower pane and where TERM says the terminal cannot place the cursor.
TEST(RealTerminal, ShowsTheColouredScreenWhereItFitsAndThePlainRowsElsewhere) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed: the run in a real terminal is not checked";
  const struct {
    const char* name;
    int columns, rows;
    const char* prefix;
    bool live;
  } cases[] = {
      {"80x25", 80, 25, "", true},
      {"80x24", 80, 24, "", true},
      {"79 columns", 79, 25, "", false},
      {"TERM=dumb", 80, 25, "TERM=dumb", false},
      {"no TERM", 80, 25, "env -u TERM", false},
  };
  const std::string expected = PipedSampleThenPrompt();
  for (const auto& c : cases) {
    int status = -1;
    const TerminalRows rows = RunSampleInPane(c.columns, c.rows, c.prefix, &status);
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(ShownText(rows), expected) << c.name;
    if (c.live) {
      ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows)) << c.name;
      for (const auto& row : rows) ASSERT_EQ(row.size(), static_cast<std::size_t>(c.columns)) << c.name;
      ExpectRunColours(rows, c.name);
    } else {
      for (const auto& row : rows) {
        for (const TerminalCell& cell : row) {
          ASSERT_EQ(cell.Foreground, 39) << c.name << ": plain rows, in the terminal's own colours";
          ASSERT_EQ(cell.Background, 49) << c.name << ": plain rows, in the terminal's own colours";
        }
      }
    }
  }
}

// A pane running `script` with sh in `dir`, for runs the test acts on
// while they go; `Rows` is what the pane shows now.
class Pane {
 public:
  Pane(const TempDir& dir, const std::string& script) : tmux_(dir) {
    dir.Write("run.sh", script);
    tmux_.Start("cd '" + dir.path() + "' && exec sh run.sh");
  }
  TerminalRows Rows() const { return ParseCapture(tmux_.Capture()); }
  // Waits up to 20 seconds for the text of row `row` (from 1) to hold
  // `text` from column `column`; the rows then, or the last seen.
  TerminalRows WaitFor(int row, int column, const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    TerminalRows rows;
    do {
      rows = Rows();
      if (Holds(rows, row, column, text)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return rows;
  }
  static bool Holds(const TerminalRows& rows, int row, int column, const std::string& text) {
    if (row < 1 || static_cast<std::size_t>(row) > rows.size()) return false;
    return Utf8Column(RowText(rows[row - 1]), column).rfind(text, 0) == 0;
  }
  // `text` from the display column `column` (from 1) on.
  static std::string Utf8Column(const std::string& text, int column) {
    std::size_t at = 0;
    for (int c = 1; c < column && at < text.size(); ++c) {
      ++at;
      while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    }
    return text.substr(at);
  }

 private:
  Tmux tmux_;
};

// The lines of a pane script that run the program with its process number
// in "pid", then the status in "status" and the prompt.
std::string RunThenPrompt() {
  return "sh -c 'echo $$ > pid; exec \"$0\"' '" + ProgramPath() +
         "'\necho $? > status\nprintf PROMPT\nexec sleep 60\n";
}

int StatusIn(const TempDir& dir) {
  const std::string text = dir.Read("status");
  return text.empty() ? -1 : std::atoi(text.c_str());
}

// A run that waits for another run's lock (held here by flock(1), as a
// sysop would hold it) shows its true counters and both lines of the
// display files while it waits, not a frame drawn before them.
TEST(RealTerminal, TheScreenShowsHowFarTheRunHasComeWhileItWaitsForTheLock) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed: the run in a real terminal is not checked";
  if (std::system("command -v flock >/dev/null 2>&1") != 0) GTEST_SKIP() << "flock(1) is not installed";
  TempDir dir;
  LayOutSample(dir);
  Pane pane(dir,
            "flock DISPLAY/BULLET1.LK\\$ sh -c ': > held; while [ ! -e release ]; do sleep 0.05; done' &\n"
            "while [ ! -e held ]; do sleep 0.01; done\n" +
                RunThenPrompt());
  const TerminalRows waiting = pane.WaitFor(12, 1, "\u221A  Creating new display files..");
  const bool still_waiting = !dir.Exists("status") && !dir.Exists("DISPLAY/BULLET1.BB$");
  dir.Write("release", "");
  ASSERT_TRUE(Pane::Holds(waiting, 12, 1, "\u221A  Creating new display files..")) << ShownText(waiting);
  EXPECT_TRUE(still_waiting) << "the run did not wait for the lock";
  EXPECT_TRUE(Pane::Holds(waiting, 11, 1, "\u221A  Deleting old display files DISPLAY\\BULLET1.CLR/BBS.."));
  EXPECT_TRUE(Pane::Holds(waiting, 4, 50, " Processing record #39..")) << ShownText(waiting);
  EXPECT_TRUE(Pane::Holds(waiting, 6, 50, " Processing call #135..")) << ShownText(waiting);
  EXPECT_TRUE(Pane::Holds(pane.WaitFor(14, 1, "PROMPT"), 14, 1, "PROMPT"));
  EXPECT_EQ(StatusIn(dir), 0);
}

// However a live screen ends, the prompt comes at column 1 of the row below
// the lowest row the run wrote, and the screen stays: after a failure whose
// message follows the record counter on row 4, and after a break or a stop
// signal that comes while the callers log is read, noticed by the read that
// waits for the rest (the break's "^C" on row 6, behind the call counter).
TEST(RealTerminal, ThePromptComesBelowTheScreenHoweverTheRunEnds) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed: the run in a real terminal is not checked";
  if (!LacksPosixSignals().empty()) GTEST_SKIP() << "needs " << LacksPosixSignals();
  const struct {
    const char* name;
    const char* signal;  // sent by kill(1) while the log is read; none when empty
    int status;
    int prompt_row;
    int mark_row, mark_column;
    const char* mark;  // what the screen shows where the run ended
  } cases[] = {
      {"failure", "", 100, 10, 5, 1, "e error 100 at 0002:00B4."},  // "Runtim" ends row 4
      {"break", "INT", 255, 11, 6, 50, " Processing call #"},
      {"stop signal", "TERM", 128 + 15, 11, 6, 50, " Processing call #"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LayOutSample(dir);
    std::string first, rest;
    if (*c.signal == '\0') {
      dir.Write("WORK/SFUSERS.DAT", dir.Read("WORK/SFUSERS.DAT") + "x");  // a record cut short
    } else {
      // The log through a named pipe: its first calls, then the rest once
      // the run has counted them, waits for more and has had the signal,
      // so that its read notices the signal.
      const std::string log = dir.Read("WORK/CALLERS.LOG");
      const std::size_t cut = log.find("\r\n", log.size() / 2) + 2;
      first = log.substr(0, cut);
      rest = log.substr(cut);
      std::filesystem::remove(dir.path() + "/WORK/CALLERS.LOG");
      ASSERT_TRUE(MakeNamedPipe(dir.path() + "/WORK/CALLERS.LOG"));
    }
    // The shell's own word on a run ended by a signal goes nowhere, so that
    // the prompt is the first thing after the run.
    Pane pane(dir, "exec 2>/dev/null\n" + RunThenPrompt());
    if (*c.signal != '\0') {
      const bool fed = FeedNamedPipeInTwo(
          dir.path() + "/WORK/CALLERS.LOG", first,
          [&] {
            // Taken from the pipe is not yet counted: a signal before the
            // first call's counter would end the run with none shown.
            const std::string pid = dir.Read("pid");
            EXPECT_TRUE(WaitsInACall(std::atoi(pid.c_str()))) << c.name << ": the run never waited for the rest";
            Shell("kill -s " + std::string(c.signal) + " " + pid);
          },
          rest);
      EXPECT_TRUE(fed) << c.name << ": the run did not read the log";
    }
    const TerminalRows rows = pane.WaitFor(c.prompt_row, 1, "PROMPT");
    EXPECT_TRUE(Pane::Holds(rows, c.prompt_row, 1, "PROMPT")) << c.name << "\n" << ShownText(rows);
    EXPECT_EQ(StatusIn(dir), c.status) << c.name;
    EXPECT_TRUE(Pane::Holds(rows, c.mark_row, c.mark_column, c.mark) || Pane::Holds(rows, 6, 50, "^C"))
        << c.name << "\n" << ShownText(rows);
    const bool echoed = RowText(rows[5]).find("^C") != std::string::npos;
    EXPECT_EQ(echoed, c.status == 255) << c.name << "\n" << ShownText(rows);
    EXPECT_TRUE(Pane::Holds(rows, 9, 1, ">  Skipping records: #1 #26 #103.")) << c.name << ": the screen was overwritten";
  }
}

}  // namespace
}  // namespace orvanta::testing
