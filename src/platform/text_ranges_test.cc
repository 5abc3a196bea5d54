#include "platform/text_ranges.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "testing/fake_platform.h"
#include "testing/plain_log_scan.h"

namespace orvanta {
namespace {

constexpr std::int64_t kEnd = TextRange::kToTheEnd;

// The file "F" holding `contents`, opened to be read by place.
struct OpenFile {
  explicit OpenFile(const std::string& contents) {
    fs.AddFile("F", contents);
    EXPECT_EQ(fs.OpenSequential("F", NameMatch::kExact, &file), dos::kOk);
  }
  RangedFile& ranged() { return *file->Ranged(); }

  FakeFileSystem fs;
  std::unique_ptr<SequentialFile> file;
};

std::vector<TextRange> Split(const std::string& contents, int most, std::int64_t least_bytes) {
  OpenFile f(contents);
  std::vector<TextRange> ranges;
  EXPECT_EQ(SplitAtLineEnds(f.ranged(), most, least_bytes, &ranges), dos::kOk);
  return ranges;
}

std::string Text(const std::vector<TextRange>& ranges) {
  std::string text;
  for (const TextRange& r : ranges) text += "[" + std::to_string(r.Start) + "," + std::to_string(r.End) + ")";
  return text;
}

TEST(SplitAtLineEnds, SplitsBehindACrAfterTheFirstLine) {
  const struct Case {
    const char* name;
    std::string contents;
    int most;
    std::int64_t least_bytes;
    std::vector<TextRange> ranges;
  } cases[] = {
      {"an empty file", "", 4, 1, {{0, kEnd}}},
      {"one processor", "H\r\nA\r\nB\r\nC\r\n", 1, 1, {{0, kEnd}}},
      // H0 CR1 LF2 A3 CR4 LF5 B6 CR7 LF8 C9 CR10 LF11: the LF behind the
      // split's CR starts the next part.
      {"halves", "H\r\nA\r\nB\r\nC\r\n", 2, 1, {{0, 8}, {8, kEnd}}},
      {"quarters of what follows the head", "HEAD\r\nA\rB\rC\rD\rE\rF\rG\rH\r", 4, 1,
       {{0, 10}, {10, 14}, {14, 18}, {18, kEnd}}},
      {"too small for two parts", "H\r\nA\r\nB\r\nC\r\n", 4, 7, {{0, kEnd}}},
      {"a file of one line", std::string(100, 'x'), 4, 1, {{0, kEnd}}},
      {"nothing but the head line ended", std::string(50, 'x') + "\r" + std::string(50, 'y'), 4, 1, {{0, kEnd}}},
      {"a long head stays whole", std::string(90, 'h') + "\r\nA\r\nB\r\n", 4, 1, {{0, 94}, {94, 97}, {97, kEnd}}},
      {"a line across the other splits leaves them out", "H\r\n" + std::string(90, 'x') + "\r\nA\r\n", 4, 1,
       {{0, 94}, {94, kEnd}}},
      {"a last CR at the file's end splits nothing", "H\r\n" + std::string(90, 'x') + "\r", 2, 1, {{0, kEnd}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(Split(c.contents, c.most, c.least_bytes)), Text(c.ranges)) << c.name;
  }
}

TEST(SplitAtLineEnds, AFailedReadIsReported) {
  OpenFile f("H\r\nA\r\nB\r\nC\r\n");
  f.fs.read_errors["F"] = dos::kAccessDenied;
  std::vector<TextRange> ranges;
  EXPECT_EQ(SplitAtLineEnds(f.ranged(), 2, 1, &ranges), dos::kAccessDenied);
}

// Every line of each part in turn, to the first part that ended at a
// 0x1A, each part read through a buffer of `buffer_size`.
std::vector<std::string> ReadParts(const std::string& contents, int most, std::size_t buffer_size) {
  OpenFile f(contents);
  std::vector<TextRange> ranges;
  EXPECT_EQ(SplitAtLineEnds(f.ranged(), most, 1, &ranges), dos::kOk);
  std::vector<std::string> lines;
  for (const TextRange& range : ranges) {
    const std::unique_ptr<TextReader> reader = RangeReader(f.ranged(), range, buffer_size);
    for (bool at_end = false;;) {
      EXPECT_EQ(reader->AtEnd(&at_end), dos::kOk);
      if (at_end) break;
      Str255 line;
      EXPECT_EQ(reader->ReadLine(&line), dos::kOk);
      lines.push_back(line.str());
    }
    EXPECT_EQ(reader->Close(), dos::kOk);
    if (reader->EndedAtMark()) break;
  }
  return lines;
}

// The parts read in order give the lines of one reader of the whole file,
// whatever the line ends, the 0x1A and the lines longer than the buffer
// or than 255 characters.
TEST(RangeReader, ThePartsInTurnReadAsOneReader) {
  std::mt19937 random(20270104);
  const std::string pieces[] = {"A", "called at", std::string(300, 'x'), "\r", "\n", "\r\n", "\r\n\n", "\x1A", " "};
  for (int round = 0; round < 2000; ++round) {
    std::string contents;
    for (int n = static_cast<int>(random() % 30); n > 0; --n) {
      const std::string& piece = pieces[random() % std::size(pieces)];
      if (piece != "\x1A" || random() % 4 == 0) contents += piece;
    }
    std::vector<std::string> expected;
    for (std::string_view line : testing::PlainLogLines(contents)) expected.emplace_back(line);
    const int most = 2 + static_cast<int>(random() % 3);
    const std::size_t buffer_size = 1 + random() % 20;
    ASSERT_EQ(ReadParts(contents, most, buffer_size), expected)
        << "round " << round << ", " << most << " parts, buffer " << buffer_size;
  }
}

}  // namespace
}  // namespace orvanta
