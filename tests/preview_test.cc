// The manual's recipe for a web page of the coloured bulletin, with
// Debian's own tools: iconv from code page 437, then aha.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

// The text of a page's <pre>: its tags dropped and its entities read.
std::string PageText(const std::string& html) {
  const std::size_t begin = html.find("<pre>");
  const std::size_t end = html.rfind("</pre>");
  if (begin == std::string::npos || end == std::string::npos || end < begin) return "";
  std::string text;
  for (std::size_t i = begin + 5; i < end;) {
    if (html[i] == '<') {
      i = html.find('>', i) + 1;
      continue;
    }
    if (html[i] == '&') {
      const std::size_t semicolon = html.find(';', i);
      const std::string entity = html.substr(i + 1, semicolon - i - 1);
      text += entity == "lt" ? "<" : entity == "gt" ? ">" : entity == "amp" ? "&" : entity == "quot" ? "\"" : "?";
      i = semicolon + 1;
      continue;
    }
    text += html[i++];
  }
  return text;
}

// `text`'s lines, each without its end (CR LF or LF).
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(text.substr(begin, end - begin - (end > begin && text[end - 1] == '\r' ? 1 : 0)));
  }
  if (begin < text.size()) lines.push_back(text.substr(begin));
  return lines;
}

TEST(Preview, TheWebPageOfTheColourFileHoldsTheBulletinsText) {
  if (std::system("command -v aha >/dev/null 2>&1 && command -v iconv >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "aha or iconv is not installed: the manual's web page recipe is not checked";
  }
  TempDir dir;
  LayOutSample(dir);
  ASSERT_EQ(RunProgram(dir.path()).status, 0);
  const std::string page =
      Shell("cd '" + dir.path() + "' && iconv -f CP437 -t UTF-8 DISPLAY/BULLET1.CLR | aha --black --title 'Velmor BBS'");
  EXPECT_NE(page.find("<title>Velmor BBS</title>"), std::string::npos) << page.substr(0, 400);
  // The page's text begins with the line end behind <pre>.
  std::vector<std::string> shown = Lines(PageText(page));
  ASSERT_FALSE(shown.empty()) << page.substr(0, 400);
  EXPECT_EQ(shown.front(), "");
  shown.erase(shown.begin());
  const std::vector<std::string> bulletin = Lines(dir.Read("DISPLAY/BULLET1.BBS"));
  ASSERT_EQ(shown.size(), bulletin.size());
  for (std::size_t i = 0; i < bulletin.size(); ++i) {
    ASSERT_EQ(shown[i], Cp437ToUtf8(bulletin[i])) << "line " << i + 1;
  }
  EXPECT_NE(page.find("color:yellow"), std::string::npos) << "the section titles lost their colour";
}

}  // namespace
}  // namespace orvanta::testing
