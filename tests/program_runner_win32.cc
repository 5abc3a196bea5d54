// Running the built program on Windows: started directly, its standard
// output read through a pipe.
#include <windows.h>

#include <algorithm>

#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

std::wstring Wide(const std::string& text) {
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// A cross build names its files by their paths on the build machine; under
// wine that machine's root is the drive Z:.
std::string OnThisMachine(std::string path) {
  if (path.empty() || path.front() != '/') return path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return "Z:" + path;
}

class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE* operator&() { return &handle_; }
  HANDLE get() const { return handle_; }
  void Close() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::string ProgramPath() { return OnThisMachine(ORVANTA_BINARY); }
std::string SourceDir() { return OnThisMachine(ORVANTA_SOURCE_DIR); }

// Without a console of its own the program shows the final screen as text,
// as a board's event does when its output goes to a file.
ProgramResult RunProgram(const std::string& dir, const std::string& shell_prefix, const std::string& runner) {
  ProgramResult result;
  if (!shell_prefix.empty() || !runner.empty()) return result;  // a POSIX shell's work
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle read_end, write_end;
  if (!::CreatePipe(&read_end, &write_end, &inherited, 0)) return result;
  ::SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
  Handle nothing(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                               OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing.get();
  startup.hStdOutput = write_end.get();
  startup.hStdError = nothing.get();
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + Wide(ProgramPath()) + L"\"";
  const BOOL started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        Wide(dir).c_str(), &startup, &process);
  write_end.Close();  // so that the read ends when the program does
  if (!started) return result;
  Handle program(process.hProcess), thread(process.hThread);
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(read_end.get(), buffer, sizeof buffer, &n, nullptr) && n > 0) result.output.append(buffer, n);
  ::WaitForSingleObject(program.get(), INFINITE);
  DWORD status = 0;
  if (::GetExitCodeProcess(program.get(), &status)) result.status = static_cast<int>(status);
  return result;
}

// Windows has no POSIX file modes for a test to take away.
bool RunnerThatObeysPermissions(const TempDir&, std::string* runner) {
  runner->clear();
  return false;
}

}  // namespace orvanta::testing
