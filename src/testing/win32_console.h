#ifndef ORVANTA_TESTING_WIN32_CONSOLE_H_
#define ORVANTA_TESTING_WIN32_CONSOLE_H_

#include <windows.h>

#include <string>

namespace orvanta {

/// `text`, in the system's ANSI code page, as the wide string the Win32
/// API's W functions take.
std::wstring Wide(const std::string& text);

/// A new text screen buffer on the process's console, to read and write,
/// which children inherit when `inheritable`; INVALID_HANDLE_VALUE when
/// none can be had or it cannot be read back (no console).
HANDLE NewConsoleScreenBuffer(bool inheritable = false);

/// What a run must give back to the sysop's console: its mode, the output
/// code page and its colours.
struct ConsoleState {
  DWORD mode = 0;
  UINT code_page = 0;
  WORD colours = 0;
  friend bool operator==(const ConsoleState&, const ConsoleState&) = default;
};

/// The state of `console` now.
ConsoleState StateOf(HANDLE console);

/// How a program started on a console ended.
struct ProgramEnd {
  bool ended = false;  // within a minute; else it was ended then
  DWORD status = 1;
};

/// Runs `program` with `argument` in the folder `dir`, its standard output
/// and error the inheritable `console`, as a program started from the
/// sysop's console window shares it; waits for it a minute at most.
ProgramEnd RunOnConsole(HANDLE console, const std::string& program, const std::string& argument,
                        const std::string& dir);

}  // namespace orvanta

#endif  // ORVANTA_TESTING_WIN32_CONSOLE_H_
