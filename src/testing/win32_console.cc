/*
 * Starts a program on a console screen buffer and reads a console's state, which can be taken
 * before and after a run and compared. A buffer meant for RunOnConsole must be made inheritable,
 * since the child receives it by handle inheritance; closing it is left to the caller.
 */
#include "testing/win32_console.h"

namespace orvanta {

std::wstring Wide(const std::string& text) {
  // The first call only measures. The length is passed explicitly, so no terminator is counted;
  // empty text gives 0 and an empty result.
  const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

HANDLE NewConsoleScreenBuffer(bool inheritable) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    inheritable ? &inherited : nullptr, CONSOLE_TEXTMODE_BUFFER,
                                                    nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (buffer != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(buffer, &info)) return buffer;
  if (buffer != INVALID_HANDLE_VALUE) ::CloseHandle(buffer);
  return INVALID_HANDLE_VALUE;
}

ConsoleState StateOf(HANDLE console) {
  ConsoleState state;
  ::GetConsoleMode(console, &state.mode);
  // Takes no handle: the code page is that of the calling process's console, whichever buffer
  // `console` is.
  state.code_page = ::GetConsoleOutputCP();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(console, &info);
  state.colours = info.wAttributes;
  return state;
}

ProgramEnd RunOnConsole(HANDLE console, const std::string& program, const std::string& argument,
                        const std::string& dir) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = console;
  startup.hStdError = console;
  PROCESS_INFORMATION process{};
  // Quoted, so a program path with blanks stays one word; the argument is not, so "a b" arrives as
  // two. CreateProcessW may write into this string, hence the mutable buffer.
  std::wstring command = L"\"" + Wide(program) + L"\" " + Wide(argument);
  ProgramEnd end;
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, Wide(dir).c_str(), &startup,
                        &process)) {
    // A program that could not be started reports ended false and status 1.
    return end;
  }
  ::CloseHandle(process.hThread);
  end.ended = ::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0;
  if (!end.ended) ::TerminateProcess(process.hProcess, 1);
  ::GetExitCodeProcess(process.hProcess, &end.status);
  ::CloseHandle(process.hProcess);
  return end;
}

}  // namespace orvanta
