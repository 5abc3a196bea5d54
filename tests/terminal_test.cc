// Runs of the built program in real terminals (tmux panes) of the sizes and
// kinds people have: what a person sees, colours included, and the shell's
// colours after it.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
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

}  // namespace
}  // namespace orvanta::testing
