#ifndef ORVANTA_PLATFORM_WIN32_CONSOLE_TEXT_H_
#define ORVANTA_PLATFORM_WIN32_CONSOLE_TEXT_H_

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace orvanta {

/// The most UTF-16 units handed to a console in one write. Windows 7 takes
/// a console write through a heap of 64 KiB shared with the console's host
/// process and refuses one that does not fit there; 8192 units, 16 KiB,
/// leave room for whatever else the heap holds.
inline constexpr std::size_t kConsolePieceUnits = 8192;

/// What a console took of one piece: the units it wrote, 0 when it took
/// none (a console that has gone).
using ConsoleWrite = std::function<std::size_t(std::wstring_view piece)>;

/// Hands `text` to `write` in pieces of at most kConsolePieceUnits, each
/// beginning where the console's last write ended, which may be short of
/// the piece; a surrogate pair is never split. A piece that the console
/// takes nothing of drops the rest.
void WriteInPieces(std::wstring_view text, const ConsoleWrite& write);

/// Writes `utf8` to `console` as the characters it is, through
/// WriteConsoleW, whatever the console's output code page.
void WriteConsoleText(HANDLE console, std::string_view utf8);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_WIN32_CONSOLE_TEXT_H_
