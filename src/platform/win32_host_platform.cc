// The host platform on Windows: the Win32 file system, the console window
// and the keyboard break of a console program.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>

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

// What the console was set to before the run changed it, for every way
// the process can end: the console outlives the process (the sysop's
// prompt, and the DOS programs run after it, go on in it), so one left in
// UTF-8 would show their text as other glyphs. The run's own ends give it
// back as the platform goes; an end that skips that (exit, abort, which a
// broken invariant ends in, or a crash) gives it back on the way out.
// Only an end from outside (TerminateProcess) cannot.
struct SavedConsole {
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  UINT code_page = 0;
};
SavedConsole g_saved;
std::atomic<bool> g_console_changed{false};
LPTOP_LEVEL_EXCEPTION_FILTER g_earlier_filter = nullptr;

// Once, whichever end comes first.
void GiveConsoleBack() {
  if (!g_console_changed.exchange(false)) return;
  ::SetConsoleMode(g_saved.out, g_saved.mode);
  if (g_saved.code_page != 0) ::SetConsoleOutputCP(g_saved.code_page);
}

extern "C" void GiveConsoleBackAtAbort(int) { GiveConsoleBack(); }

LONG WINAPI GiveConsoleBackAtCrash(EXCEPTION_POINTERS* crash) {
  GiveConsoleBack();
  return g_earlier_filter != nullptr ? g_earlier_filter(crash) : EXCEPTION_CONTINUE_SEARCH;
}

// Marks the console changed, and sees to it that every end gives it back.
void KeepForEveryEnd(const SavedConsole& saved) {
  g_saved = saved;
  g_console_changed = true;
  static const bool installed = [] {
    std::atexit(GiveConsoleBack);
    std::signal(SIGABRT, GiveConsoleBackAtAbort);
    g_earlier_filter = ::SetUnhandledExceptionFilter(GiveConsoleBackAtCrash);
    return true;
  }();
  (void)installed;
}

// The console as the run needs it for the live screen: ANSI sequences
// understood and UTF-8 text shown, where the console takes them. What the
// console was set to before comes back at the end, so the prompt after the
// run is as the sysop left it.
class ConsoleModes {
 public:
  ConsoleModes() : out_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    SavedConsole saved{out_, 0, ::GetConsoleOutputCP()};
    if (!::GetConsoleMode(out_, &saved.mode)) return;
    is_console_ = true;
    // Windows before 10, and 10's legacy console, refuse the mode; wine's
    // takes it and shows the sequences as text (see ActsOnVt).
    KeepForEveryEnd(saved);
    vt_ = ::SetConsoleMode(out_, saved.mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
          ::SetConsoleOutputCP(CP_UTF8) && ActsOnVt(out_);
    if (!vt_) GiveConsoleBack();
  }
  ~ConsoleModes() { GiveConsoleBack(); }
  ConsoleModes(const ConsoleModes&) = delete;
  ConsoleModes& operator=(const ConsoleModes&) = delete;

  HANDLE Handle() const { return out_; }
  /// Whether the output is a console at all.
  bool IsConsole() const { return is_console_; }
  /// Whether it takes the live screen as VT text; a console that does not
  /// takes it through the console API.
  bool TakesVt() const { return vt_; }

 private:
  HANDLE out_;
  bool is_console_ = false;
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
