#include "testing/win32_console.h"

namespace orvanta {

std::wstring Wide(const std::string& text) {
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
  state.code_page = ::GetConsoleOutputCP();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ::GetConsoleScreenBufferInfo(console, &info);
  state.colours = info.wAttributes;
  return state;
}

}  // namespace orvanta
