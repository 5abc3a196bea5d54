/*
 * Checks that a text reader gives the same lines whichever way they are taken: copied into a
 * string, viewed in the buffer, or as a block of whole lines. Two helpers drain a reader from
 * start to end and return its lines as strings. The table test runs them over each content at
 * several buffer sizes and compares with one expected list. The remaining tests call the reader
 * directly, for reading past the end and for failing files.
 */
#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "testing/fake_platform.h"
#include "testing/file_test_support.h"

namespace orvanta {
namespace {

// A reader of `contents` through a buffer of `buffer_size`; `fs` holds the file.
TextReader OpenReader(FakeFileSystem& fs, const std::string& contents, std::size_t buffer_size) {
  fs.AddFile("F", contents);
  std::unique_ptr<SequentialFile> file;
  EXPECT_EQ(fs.OpenSequential("F", NameMatch::kExact, &file), dos::kOk);
  return TextReader(std::move(file), buffer_size);
}

// Every line until the reader says it is at the end, read through a buffer
// of `buffer_size` so that line ends fall across refills; `in_place` reads
// each line as a view of the reader's buffer.
std::vector<std::string> ReadAll(const std::string& contents, std::size_t buffer_size, bool in_place = false) {
  FakeFileSystem fs;
  TextReader reader = OpenReader(fs, contents, buffer_size);
  std::vector<std::string> lines;
  for (;;) {
    // The end is asked for before each read, because a read at the end gives an empty line with
    // kOk, just as a real empty line does.
    bool at_end = false;
    EXPECT_EQ(reader.AtEnd(&at_end), dos::kOk);
    if (at_end) break;
    if (in_place) {
      std::string_view line;
      EXPECT_EQ(reader.ReadLine(&line), dos::kOk);
      // Copied at once: the view lasts only until the next call on the reader, here AtEnd.
      lines.emplace_back(line);
    } else {
      Str255 line;
      EXPECT_EQ(reader.ReadLine(&line), dos::kOk);
      lines.push_back(line.str());
    }
  }
  return lines;
}

// The same, taking the lines that stand whole in the buffer at once and
// splitting them here, each line that runs past the buffer read alone.
std::vector<std::string> ReadAllWhole(const std::string& contents, std::size_t buffer_size) {
  FakeFileSystem fs;
  TextReader reader = OpenReader(fs, contents, buffer_size);
  std::vector<std::string> lines;
  for (;;) {
    std::string_view whole;
    EXPECT_EQ(reader.ReadWholeLines(&whole), dos::kOk);
    if (!whole.empty()) {
      EXPECT_EQ(whole.back(), '\r');
      while (!whole.empty()) {
        const std::size_t cr = whole.find('\r');
        // The block's lines come uncut, so the 255 limit is applied here.
        lines.emplace_back(whole.substr(0, std::min<std::size_t>(cr, Str255::kCapacity)));
        whole.remove_prefix(cr + 1);
        // Only one LF belongs to the CR: "a\r\n\nb\r" gives "a", then "\nb".
        if (!whole.empty() && whole.front() == '\n') whole.remove_prefix(1);
      }
      continue;
    }
    // An empty block means either the end or a line that runs past the buffer; AtEnd tells which.
    bool at_end = false;
    EXPECT_EQ(reader.AtEnd(&at_end), dos::kOk);
    if (at_end) break;
    std::string_view line;
    EXPECT_EQ(reader.ReadLine(&line), dos::kOk);
    lines.emplace_back(line);
  }
  return lines;
}

TEST(TextReader, ReadsDosLines) {
  const std::string long_line = std::string(255, 'x') + "TAIL";
  // The literals break off after \x1A because a hex escape would take a following "c" or "abc" as
  // more digits.
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty file", "", {}},
      {"CR LF across many lines", "one\r\ntwo\rthree\r\n\r\nfour\nfive\r\n", {"one", "two", "three", "", "four\nfive"}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"no final line end", "one\r\ntwo", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"lone LF is a character", "a\nb\r\nc", {"a\nb", "c"}},
      {"LF LF after CR", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"blanks kept", "  pad  \r\n", {"  pad  "}},
      {"0x1A ends the file", "a\r\nb\x1A" "c\r\nd\r\n", {"a", "b"}},
      {"0x1A first", "\x1A" "abc", {}},
      {"255 kept, rest skipped", long_line + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
  };
  for (const Case& c : cases) {
    // With a buffer of 1 a CR and its LF always come in separate fills; the default size has room
    // for each content whole.
    for (std::size_t buffer : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, TextReader::kDefaultBufferSize}) {
      EXPECT_EQ(ReadAll(c.contents, buffer), c.lines) << c.name << ", buffer " << buffer;
      EXPECT_EQ(ReadAll(c.contents, buffer, true), c.lines) << c.name << ", buffer " << buffer << ", in place";
      EXPECT_EQ(ReadAllWhole(c.contents, buffer), c.lines) << c.name << ", buffer " << buffer << ", whole lines";
    }
  }
}

TEST(TextReader, ReadingAtTheEndYieldsAnEmptyLine) {
  FakeFileSystem fs;
  fs.AddFile("F", "only\r\n");
  std::unique_ptr<SequentialFile> file;
  ASSERT_EQ(fs.OpenSequential("F", NameMatch::kExact, &file), dos::kOk);
  TextReader reader(std::move(file));
  Str255 line;
  ASSERT_EQ(reader.ReadLine(&line), dos::kOk);
  EXPECT_EQ(line, "only");
  // Old text in the line shows that the read clears it even when no character is left.
  line = "stale";
  ASSERT_EQ(reader.ReadLine(&line), dos::kOk);
  EXPECT_EQ(line, "");
}

TEST(TextReader, PassesOnReadAndCloseFailures) {
  FakeFileSystem fs;
  fs.AddFile("F", "x\r\n");
  // Opening still succeeds; the error comes up at the first fill, inside ReadLine.
  fs.read_errors["F"] = dos::kAccessDenied;
  fs.close_errors["F"] = 6;
  std::unique_ptr<SequentialFile> file;
  ASSERT_EQ(fs.OpenSequential("F", NameMatch::kExact, &file), dos::kOk);
  TextReader reader(std::move(file));
  Str255 line;
  EXPECT_EQ(reader.ReadLine(&line), dos::kAccessDenied);
  // The failed read leaves the file with the reader, so Close still reaches it and returns its
  // error.
  EXPECT_EQ(reader.Close(), 6);
}

}  // namespace
}  // namespace orvanta
