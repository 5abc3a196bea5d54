// The host platform on Windows: the Win32 file system, the console window
// and the keyboard break of a console program.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/platform.h"
#include "platform/random_source.h"
#include "platform/standard_output.h"
#include "platform/terminal.h"
#include "platform/win32_console_cells.h"
#include "platform/win32_files.h"

namespace orvanta {
namespace {

std::atomic<bool> g_break{false};

// Runs on a thread of its own that the system starts for the event.
// Ctrl-C and Ctrl-Break are the keyboard break. A closing console window,
// a logoff or a shutdown ends the process once this returns, so for those
// the run is asked to end as at a break and this waits: the run leaves the
// previous bulletin whole and its temporaries removed, and the process
// ends when the run does (or when the system stops waiting).
BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      g_break = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      g_break = true;
      ::Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

// The console as the run needs it for the live screen: ANSI sequences
// understood and UTF-8 text shown, where the console takes them. What the
// console was set to before comes back at the end, so the prompt after the
// run is as the sysop left it.
class ConsoleModes {
 public:
  ConsoleModes() : out_(::GetStdHandle(STD_OUTPUT_HANDLE)), code_page_(::GetConsoleOutputCP()) {
    if (!::GetConsoleMode(out_, &mode_)) return;
    saved_ = true;
    // Windows before 10, and 10's legacy console, refuse the mode; wine's
    // takes it and shows the sequences as text (see ActsOnVt).
    vt_ = ::SetConsoleMode(out_, mode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
          ::SetConsoleOutputCP(CP_UTF8) && ActsOnVt(out_);
    if (!vt_) {
      ::SetConsoleMode(out_, mode_);
      if (code_page_ != 0) ::SetConsoleOutputCP(code_page_);
    }
  }
  ~ConsoleModes() {
    if (!saved_) return;
    ::SetConsoleMode(out_, mode_);
    if (code_page_ != 0) ::SetConsoleOutputCP(code_page_);
  }
  ConsoleModes(const ConsoleModes&) = delete;
  ConsoleModes& operator=(const ConsoleModes&) = delete;

  HANDLE Handle() const { return out_; }
  /// Whether the output is a console at all.
  bool IsConsole() const { return saved_; }
  /// Whether it takes the live screen as VT text; a console that does not
  /// takes it through the console API.
  bool TakesVt() const { return vt_; }

 private:
  HANDLE out_;
  UINT code_page_;
  DWORD mode_ = 0;
  bool saved_ = false;
  bool vt_ = false;
};

class HostPlatform final : public Platform {
 public:
  HostPlatform()
      : files_(NewWin32FileSystem()),
        cells_(console_.Handle()),
        renderer_(_fileno(stdout), console_.IsConsole() ? TerminalRenderer::LiveRows(_fileno(stdout)) : 0,
                  console_.IsConsole() && !console_.TakesVt() ? &cells_ : nullptr) {
    // A run started with Ctrl-C ignored (start /b, or a process group of
    // its own) keeps it ignored: the system then hands Ctrl-C to no handler
    // of the process, and only a call that takes the mark off, which this
    // program never makes, would let it through. Windows offers no call
    // that tells whether the mark is set, so this is all a program can do;
    // Ctrl-Break still comes, as the system sends it regardless.
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
  }

  FileSystem& Files() override { return *files_; }
  Workers& Threads() override { return *workers_; }

  ClockReading Now() override {
    SYSTEMTIME local{};
    ::GetLocalTime(&local);
    ClockReading r;
    r.Year = local.wYear;
    r.Month = local.wMonth;
    r.Day = local.wDay;
    r.Hour = local.wHour;
    r.Minute = local.wMinute;
    r.Second = std::min<std::uint16_t>(local.wSecond, 59);
    r.Hundredths = static_cast<std::uint16_t>(local.wMilliseconds / 10);
    return r;
  }

  void SeedRandom(std::uint32_t seed) override { random_.Seed(seed); }

  int RandomBelow(int bound) override { return random_.Below(bound); }

  // Free physical memory, or less when the process's own address space
  // has less room left.
  std::uint64_t MemoryAvailable() override {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status)) return 0;
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
  }

  bool TakeBreak() override { return g_break.exchange(false); }

  // The lines for standard error follow the final screen, even one that
  // could not be drawn.
  void Present(const Screen& screen, bool final) override {
    if (!final) return renderer_.Present(screen, false);
    errors_.ReleaseAfter([&] { renderer_.Present(screen, true); });
  }
  void PresentNow(const Screen& screen) override { renderer_.PresentNow(screen); }
  void WriteError(std::string_view text) override { errors_.Write(text); }

 private:
  ConsoleModes console_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Workers> workers_ = NewHostWorkers();
  Win32ConsoleCells cells_;
  TerminalRenderer renderer_;
  RandomSource random_;
  HeldStandardError errors_;
};

}  // namespace

std::unique_ptr<Platform> NewHostPlatform() { return std::make_unique<HostPlatform>(); }

}  // namespace orvanta
