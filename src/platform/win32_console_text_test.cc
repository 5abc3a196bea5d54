#include "platform/win32_console_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "testing/win32_console.h"

namespace orvanta {
namespace {

// Windows 7 refuses a console write that does not fit, with what else is
// there, into a heap of 64 KiB: a piece must stay well below 32768 units.
constexpr std::size_t kWindows7Bound = 8192;

// `units` UTF-16 units of text that shows where each unit came from: the
// digits of its place, with a pair for U+1F4BE every 997 units.
std::wstring Numbered(std::size_t units) {
  std::wstring text;
  while (text.size() < units) {
    if (text.size() % 997 == 996 && text.size() + 2 <= units) {
      text += L"\U0001F4BE";
    } else {
      text += static_cast<wchar_t>(L'0' + text.size() % 10);
    }
  }
  return text;
}

// Each piece handed to the console, by where it starts in the text and how
// long it is, for a console that takes at most `takes` units of each.
struct Piece {
  std::size_t at, units;
  friend bool operator==(const Piece&, const Piece&) = default;
};

std::vector<Piece> PiecesOf(const std::wstring& text, std::size_t takes) {
  std::vector<Piece> pieces;
  WriteInPieces(text, [&](std::wstring_view piece) {
    pieces.push_back({static_cast<std::size_t>(piece.data() - text.data()), piece.size()});
    return std::min(piece.size(), takes);
  });
  return pieces;
}

TEST(WriteInPieces, EachPieceStartsWhereTheConsoleStoppedAndStaysWithinWindows7sBound) {
  const std::size_t all = ~std::size_t{0};
  const struct {
    const char* name;
    std::wstring text;
    std::size_t takes;
    std::vector<Piece> pieces;
  } cases[] = {
      {"nothing", L"", all, {}},
      {"one unit", L"x", all, {{0, 1}}},
      {"one whole piece", std::wstring(8192, L'x'), all, {{0, 8192}}},
      {"one unit more", std::wstring(8193, L'x'), all, {{0, 8192}, {8192, 1}}},
      {"a VT frame's worth", std::wstring(20000, L'x'), all, {{0, 8192}, {8192, 8192}, {16384, 3616}}},
      {"a pair across the piece's end", std::wstring(8191, L'x') + L"\U0001F4BE" + L"y", all,
       {{0, 8191}, {8191, 3}}},
      {"a console that takes part of each", std::wstring(2500, L'x'), 1000, {{0, 2500}, {1000, 1500}, {2000, 500}}},
      {"a console that has gone", std::wstring(20000, L'x'), 0, {{0, 8192}}},
  };
  for (const auto& c : cases) EXPECT_EQ(PiecesOf(c.text, c.takes), c.pieces) << c.name;
}

TEST(WriteInPieces, TheConsoleGetsTheWholeTextOnceInOrder) {
  const std::wstring text = Numbered(50000);
  for (const std::size_t takes : {std::size_t{8192}, std::size_t{4096}, std::size_t{777}}) {
    std::wstring written;
    WriteInPieces(text, [&](std::wstring_view piece) {
      EXPECT_LE(piece.size(), kWindows7Bound);
      EXPECT_FALSE(IS_HIGH_SURROGATE(piece.back())) << "a pair split at " << written.size();
      const std::size_t n = std::min(piece.size(), takes);
      written += piece.substr(0, n);
      return n;
    });
    EXPECT_TRUE(written == text) << "a console that takes " << takes << " units at a time";
  }
}

// A screen buffer of the process's console, 100 columns and `rows` rows,
// and no window to speak of; INVALID_HANDLE_VALUE where there is none.
HANDLE WideScreenBuffer(SHORT rows) {
  HANDLE buffer = NewConsoleScreenBuffer();
  if (buffer == INVALID_HANDLE_VALUE) {
    ::FreeConsole();
    if (!::AllocConsole()) return INVALID_HANDLE_VALUE;
    buffer = NewConsoleScreenBuffer();
  }
  SMALL_RECT tiny{0, 0, 0, 0};
  if (buffer == INVALID_HANDLE_VALUE || !::SetConsoleWindowInfo(buffer, TRUE, &tiny) ||
      !::SetConsoleScreenBufferSize(buffer, {100, rows}) ||
      !::SetConsoleMode(buffer, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT)) {
    if (buffer != INVALID_HANDLE_VALUE) ::CloseHandle(buffer);
    return INVALID_HANDLE_VALUE;
  }
  return buffer;
}

// More text than one piece, through a real console: its cells, read back
// in order, hold the whole text once, whatever its output code page.
TEST(WriteConsoleText, MoreThanOnePieceReachesTheConsoleWhole) {
  const HANDLE console = WideScreenBuffer(300);
  if (console == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console screen buffer here (" << ::GetLastError() << ")";
  // Characters that are one unit each, so that each takes one cell: digits,
  // and the check mark, a shade and a block every so often.
  std::wstring text;
  for (std::size_t i = 0; i < 20000; ++i) {
    text += i % 499 == 0 ? L"\u221A\u2592\u2588"[i % 3] : static_cast<wchar_t>(L'0' + i % 10);
  }
  std::string utf8(::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr),
                   '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                        static_cast<int>(utf8.size()), nullptr, nullptr);
  const UINT code_page = ::GetConsoleOutputCP();
  ::SetConsoleOutputCP(850);
  WriteConsoleText(console, utf8);
  ::SetConsoleOutputCP(code_page);
  std::wstring cells(text.size() + 100, L'\0');
  DWORD read = 0;
  ASSERT_TRUE(::ReadConsoleOutputCharacterW(console, cells.data(), static_cast<DWORD>(cells.size()), {0, 0}, &read));
  cells.resize(read);
  const auto differ = std::mismatch(text.begin(), text.end(), cells.begin(), cells.end());
  EXPECT_EQ(differ.first, text.end()) << "the cells differ from the text first at unit " << differ.first - text.begin();
  EXPECT_EQ(cells.find_first_not_of(L' ', text.size()), std::wstring::npos) << "more than the text was written";
  ::CloseHandle(console);
}

}  // namespace
}  // namespace orvanta
