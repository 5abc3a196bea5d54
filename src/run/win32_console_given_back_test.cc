// The host platform made on a real console screen buffer, as when the
// sysop starts a run from a console window: whatever the run does to the
// console for its live screen, the console's mode and output code page are
// as the sysop had them once the run has ended, however it ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/driver.h"
#include "testing/win32_console.h"
#include "tools/user_source.h"

namespace orvanta {
namespace {
namespace stdfs = std::filesystem;

std::string ReadFile(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const stdfs::path& path, const std::string& contents) {
  stdfs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// A folder of its own made the current one, with the sample BBS in it;
// the folder before is current again, and this one gone, at the end.
class BbsFolder {
 public:
  BbsFolder() : before_(stdfs::current_path()) {
    path_ = stdfs::temp_directory_path() / ("orvanta-console-" + std::to_string(std::random_device{}()));
    const stdfs::path sample = stdfs::path(__FILE__).parent_path() / ".." / ".." / "examples" / "sample";
    std::vector<UserRecord> users;
    std::string error;
    EXPECT_TRUE(ParseUserSource(ReadFile(sample / "users.txt"), &users, &error)) << error;
    for (const UserRecord& user : users) user_file_ += EncodeUserRecord(user);
    WriteFile(path_ / "KELVARO.CFG", "Velmor BBS\r\nWORK\\\r\nDISPLAY\\BULLET1\r\n#1 #26 #103\r\n");
    WriteFile(path_ / "WORK" / "SFUSERS.DAT", user_file_);
    WriteFile(path_ / "WORK" / "CALLERS.LOG", ReadFile(sample / "CALLERS.LOG"));
    stdfs::create_directories(path_ / "DISPLAY");
    stdfs::current_path(path_);
  }
  ~BbsFolder() {
    std::error_code ec;
    stdfs::current_path(before_, ec);
    stdfs::remove_all(path_, ec);
  }
  const stdfs::path& Path() const { return path_; }
  const std::string& UserFile() const { return user_file_; }

 private:
  stdfs::path before_, path_;
  std::string user_file_;
};

// A console screen buffer made standard output, as the Win32 handle and
// as the C library's stdout, for as long as the object lives. The console
// is the process's own, so that a keyboard break sent to it reaches no
// other process (ctest's, say).
class ConsoleAsOutput {
 public:
  ConsoleAsOutput() {
    ::FreeConsole();
    if (!::AllocConsole() || !Make()) {
      why_not_ = "no console screen buffer can be had here (error " + std::to_string(::GetLastError()) + ")";
      return;
    }
    std::fflush(stdout);
    saved_handle_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    saved_fd_ = ::_dup(_fileno(stdout));
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(buffer_), _O_WRONLY | _O_BINARY);
    if (saved_fd_ < 0 || fd < 0 || ::_dup2(fd, _fileno(stdout)) != 0) {
      why_not_ = "the console cannot be made standard output";
      return;
    }
    ::_close(fd);
    buffer_ = reinterpret_cast<HANDLE>(::_get_osfhandle(_fileno(stdout)));
    ::SetStdHandle(STD_OUTPUT_HANDLE, buffer_);
  }
  ~ConsoleAsOutput() {
    if (saved_fd_ >= 0) {
      std::fflush(stdout);
      ::_dup2(saved_fd_, _fileno(stdout));
      ::_close(saved_fd_);
      ::SetStdHandle(STD_OUTPUT_HANDLE, saved_handle_);
    }
  }
  ConsoleAsOutput(const ConsoleAsOutput&) = delete;
  ConsoleAsOutput& operator=(const ConsoleAsOutput&) = delete;

  /// Empty when the console is standard output, else why not.
  const std::string& WhyNot() const { return why_not_; }
  HANDLE Handle() const { return buffer_; }

 private:
  bool Make() {
    buffer_ = NewConsoleScreenBuffer();
    return buffer_ != INVALID_HANDLE_VALUE;
  }

  HANDLE buffer_ = INVALID_HANDLE_VALUE;
  HANDLE saved_handle_ = INVALID_HANDLE_VALUE;
  int saved_fd_ = -1;
  std::string why_not_;
};

// Each way a run ends: its status, and what the folder holds for it.
struct Ending {
  const char* name;
  int status;
  std::function<void(const BbsFolder&)> arrange;
};

TEST(ConsoleGivenBack, ModeAndCodePageComeBackAtEveryEnding) {
  const Ending endings[] = {
      {"a complete run", 0, [](const BbsFolder&) {}},
      {"a missing configuration file, reported", 0,
       [](const BbsFolder& bbs) { stdfs::remove(bbs.Path() / "KELVARO.CFG"); }},
      {"a runtime error: a record cut short", 100,
       [](const BbsFolder& bbs) { WriteFile(bbs.Path() / "WORK" / "SFUSERS.DAT", bbs.UserFile() + "cut short"); }},
      {"a keyboard break", 255,
       [](const BbsFolder&) {
         // Ctrl-C, which wine sends where Ctrl-Break it refuses, comes to
         // the run's own handler, on a thread of the system's, before the
         // run's first look at the keyboard.
         ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
         ::Sleep(200);
       }},
  };
  // A console that shows the sequences as text takes the live screen as
  // cells, one that acts on them as VT text. Wine's console shows them as
  // text, but with the cursor on the window's last column and wrapping off
  // the probe's text stays in that cell, and the run takes it for one that
  // acts on them: so the VT path's ending is had under wine too.
  const struct {
    const char* name;
    DWORD mode;
    bool at_last_column;
  } consoles[] = {
      {"a console at its first column", ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT, false},
      {"a console on its last column, not wrapping", ENABLE_PROCESSED_OUTPUT, true},
  };
  for (const auto& console : consoles) {
    for (const Ending& ending : endings) {
      SCOPED_TRACE(std::string(console.name) + ", " + ending.name);
      BbsFolder bbs;
      ConsoleState before, during, after;
      int status = -1;
      {
        // What goes wrong is told once standard output is the test's again.
        ConsoleAsOutput output;
        if (!output.WhyNot().empty()) GTEST_SKIP() << output.WhyNot();
        // A sysop's console: its own mode, and a code page of a European
        // Windows rather than the one the run asks for.
        ::SetConsoleMode(output.Handle(), console.mode);
        ::SetConsoleOutputCP(850);
        if (console.at_last_column) {
          CONSOLE_SCREEN_BUFFER_INFO info{};
          ::GetConsoleScreenBufferInfo(output.Handle(), &info);
          ::SetConsoleCursorPosition(output.Handle(), {info.srWindow.Right, info.srWindow.Top});
        }
        before = StateOf(output.Handle());
        {
          auto platform = NewHostPlatform();
          during = StateOf(output.Handle());
          ending.arrange(bbs);
          status = platform->Finish(RunOrvanta(*platform));
        }
        after = StateOf(output.Handle());
      }
      ASSERT_TRUE(before.mode == console.mode && before.code_page == 850u) << "the console was not set up as a sysop's";
      EXPECT_EQ(status, ending.status);
      if (console.at_last_column) {
        EXPECT_EQ(during.code_page, static_cast<UINT>(CP_UTF8)) << "the run did not take the VT path";
      }
      EXPECT_EQ(after.mode, before.mode) << "mode " << after.mode << ", not " << before.mode
                                         << " (during the run: " << during.mode << ")";
      EXPECT_EQ(after.code_page, before.code_page) << "during the run: code page " << during.code_page;
    }
  }
}

}  // namespace
}  // namespace orvanta
