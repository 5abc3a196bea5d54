// Running the built program on Windows: started directly, its standard
// output read through a pipe.
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "testing/win32_console.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

// A cross build names its files by their paths on the build machine; under
// wine that machine's root is the drive Z:.
std::string OnThisMachine(std::string path) {
  // The empty check must come first, as front() needs a character. Only a path with a leading
  // slash is changed: "/build/prog" becomes "Z:\build\prog", while "C:\prog" or a relative path
  // comes back as it was.
  if (path.empty() || path.front() != '/') return path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

// Owns one Win32 handle and closes it when it goes out of scope, so a throw halfway through a
// start leaks nothing. Copying is barred because two owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Lets CreatePipe store straight into the member. A handle already held would be overwritten
  // unclosed, so use it only on an empty Handle.
  HANDLE* operator&() { return &handle_; }
  HANDLE get() const { return handle_; }
  HANDLE Release() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Close() {
    // Both values count as no handle: CreateFileW reports failure with INVALID_HANDLE_VALUE, other
    // calls with null. The reset that follows makes a second Close, the destructor's included, do
    // nothing.
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

}  // namespace

// The pipe is read as raw bytes with no newline translation, so expected rows must carry the
// carriage return too.
const char kScreenLineEnd[] = "\r\n";
const char kErrorLineEnd[] = "\r\n";

// Language 0, as the program asks: the user's, else the system's.
std::string AsFound(std::string dos_path) { return dos_path; }

std::string SystemMessage(int, int code) {
  wchar_t wide[512];
  // Inserts are ignored because no arguments are passed for placeholders such as %1. On failure
  // the length is 0 and the result is an empty string.
  DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(code), 0, wide, 512, nullptr);
  while (length > 0 && (wide[length - 1] == L'\n' || wide[length - 1] == L'\r' || wide[length - 1] == L' ')) --length;
  // A UTF-16 unit takes at most 3 bytes in UTF-8, so 512 units need at most 1536 bytes and fit.
  char utf8[2048];
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), utf8, sizeof utf8, nullptr,
                                          nullptr);
  return std::string(utf8, bytes > 0 ? static_cast<std::size_t>(bytes) : 0);
}

std::string ProgramPath() { return OnThisMachine(ORVANTA_BINARY); }
std::string SourceDir() { return OnThisMachine(ORVANTA_SOURCE_DIR); }

// Without a console of its own the program shows the final screen as text,
// as a board's event does when its output goes to a file.
RunningProgram::RunningProgram(const std::string& dir, Output output, const ProgramStart& start) {
  if (output == Output::kTerminal || output == Output::kFullPipe) {
    throw std::runtime_error("no pseudo-terminal, nor a pipe filled before the run, on Windows");
  }
  // Makes both pipe ends inheritable; the read end is then taken out again, or the program would
  // itself hold a reader and never see its output closed.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end, write_end;
  if (!::CreatePipe(&read_end, &write_end, &inherited, 0)) throw std::runtime_error("no pipe for the run");
  ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  // Closed before the start, so that even the program's first write finds no reader. Release then
  // yields INVALID_HANDLE_VALUE, stored as -1, which Wait and the destructor take as no output.
  if (output == Output::kClosedPipe) read_end.Close();
  Handle nothing(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr));
  Handle errors(start.error_file.empty()
                    ? INVALID_HANDLE_VALUE
                    : ::CreateFileW(Wide(start.error_file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing.get();
  startup.hStdOutput = write_end.get();
  startup.hStdError = errors.get() != INVALID_HANDLE_VALUE ? errors.get() : nothing.get();
  PROCESS_INFORMATION process{};
  // The arguments of the tests need no quoting: none holds a blank or a
  // quote. Windows has no signals to ignore.
  std::wstring command = L"\"" + Wide(ProgramPath()) + L"\"";
  for (const std::string& argument : start.arguments) command += L" " + Wide(argument);
  // Inheritance must be TRUE for the three standard handles to reach the program. The command is
  // passed as a writable buffer because CreateProcessW may modify it.
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        Wide(dir).c_str(), &startup, &process)) {
    throw std::runtime_error("the program could not be started");
  }
  ::CloseHandle(process.hThread);
  process_ = reinterpret_cast<std::intptr_t>(process.hProcess);
  // The read end outlives the constructor, while write_end is closed on return. Were it kept open
  // here, ReadFile in Wait would not see the end of the output after the program exits.
  output_ = reinterpret_cast<std::intptr_t>(read_end.Release());
}

RunningProgram::~RunningProgram() {
  const HANDLE process = reinterpret_cast<HANDLE>(process_.load());
  // Wait leaves -1 here, so only a run that was not waited for is ended. Termination is
  // asynchronous, hence the wait before the handle is closed.
  if (process_ != -1) {
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
    ::CloseHandle(process);
  }
  if (output_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(output_));
}

void RunningProgram::Signal(int) const {}

void RunningProgram::Kill() const {
  // One load serves both the check and the call, so a -1 stored by Wait in between is not passed
  // on. The handle stays open for Wait, which then reports status 1.
  if (const std::intptr_t process = process_.load(); process != -1) ::TerminateProcess(reinterpret_cast<HANDLE>(process), 1);
}

// Reads the output to its end before waiting for the process: a program that fills the pipe blocks
// until someone reads, and would never exit. Call it once per run, since it closes the process
// handle.
ProgramResult RunningProgram::Wait() {
  ProgramResult result;
  const HANDLE output = reinterpret_cast<HANDLE>(output_);
  char buffer[4096];
  DWORD n = 0;
  while (output_ != -1 && ::ReadFile(output, buffer, sizeof buffer, &n, nullptr) && n > 0) result.output.append(buffer, n);
  const HANDLE process = reinterpret_cast<HANDLE>(process_.load());
  ::WaitForSingleObject(process, INFINITE);
  DWORD status = 0;
  if (::GetExitCodeProcess(process, &status)) result.status = static_cast<int>(status);
  ::CloseHandle(process);
  process_ = -1;
  return result;
}

ProgramResult RunProgram(const std::string& dir, const std::string& shell_prefix, const std::string& runner) {
  if (!shell_prefix.empty() || !runner.empty()) return ProgramResult{};  // a POSIX shell's work
  const TempDir errors;
  ProgramStart start;
  // Errors go to a file rather than a second pipe, so Wait has a single stream to drain. The
  // folder is declared before the run and so outlives it.
  start.error_file = errors.path() + "\\stderr";
  ProgramResult result;
  {
    RunningProgram run(dir, RunningProgram::Output::kPipe, start);
    result = run.Wait();
  }
  if (errors.Exists("stderr")) result.error = errors.Read("stderr");
  return result;
}

std::string LacksPosixSignals() { return "POSIX signals and named pipes: Windows has neither"; }
std::string LacksPosixShell() { return "a POSIX shell's ulimit: Windows has none"; }
std::string LacksReplaceWhileRead() {
  return "Windows replaces a file that is open only where its readers allow it (and wine never does)";
}

std::vector<int> StopSignals() { return {}; }
std::string SignalName(int signal) { return "signal " + std::to_string(signal); }

bool MakeNamedPipe(const std::string&) { return false; }
bool WaitsInACall(std::intptr_t) { return false; }
bool FeedNamedPipe(const std::string&, const std::string&, const std::function<void()>&) { return false; }
bool FeedNamedPipeInTwo(const std::string&, const std::string&, const std::function<void()>&, const std::string&) {
  return false;
}

// The non-empty reason makes the calling test skip; the runner is cleared so that no command
// prefix remains.
std::string RunnerThatObeysPermissions(const TempDir&, std::string* runner) {
  runner->clear();
  return "POSIX file modes, which Windows does not have (its read-only mark keeps nobody from writing in a folder)";
}

}  // namespace orvanta::testing
