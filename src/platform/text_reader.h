#ifndef ORVANTA_PLATFORM_TEXT_READER_H_
#define ORVANTA_PLATFORM_TEXT_READER_H_

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/short_string.h"

namespace orvanta {

/// Reads a DOS text file line by line, for the configuration and the
/// callers log alike. A line ends at a CR, and an LF directly behind it
/// belongs to the line end; a lone LF is an ordinary character. Only the
/// first 255 characters of a line are kept and the rest is skipped. The
/// file ends at its physical end or at the first 0x1A. Reading at the end
/// yields an empty line.
class TextReader {
 public:
  /// The buffer that a run reads its text files through.
  static constexpr std::size_t kDefaultBufferSize = 128 * 1024;

  explicit TextReader(std::unique_ptr<SequentialFile> file, std::size_t buffer_size = kDefaultBufferSize);
  /// A reader of a part of a file that starts right behind a CR
  /// (`behind_cr`): an LF first then belongs to the line end before it.
  TextReader(std::unique_ptr<SequentialFile> file, std::size_t buffer_size, bool behind_cr);

  std::size_t buffer_size() const { return buffer_.size(); }
  /// The file read by place, for readers of its parts (see text_ranges.h);
  /// nullptr when it can only be read in order. Only before this reader
  /// has read anything, which it then must not.
  RangedFile* Ranged() { return file_ ? file_->Ranged() : nullptr; }
  /// Whether the reader has met a 0x1A, which ended the file for it.
  bool EndedAtMark() const { return marked_; }

  /// `*at_end` tells whether no character is left before the end.
  FileStatus AtEnd(bool* at_end) {
    if (!after_cr_ && pos_ < length_) {  // the usual case, asked before every line
      *at_end = false;
      return dos::kOk;
    }
    return AtEndAfterBuffer(at_end);
  }
  FileStatus ReadLine(Str255* line);
  /// As ReadLine, without copying the line where it can: `*line` shows it
  /// in the reader's own buffer, valid until the next call on the reader.
  FileStatus ReadLine(std::string_view* line);
  /// The whole lines that stand in the buffer, each with the CR that ends
  /// it (and the LFs behind all but the last), as one view of the buffer,
  /// valid until the next call on the reader; the lines are not cut to 255
  /// characters. Empty when the next line does not end in the buffer: it
  /// is then read with ReadLine, or the file is at its end.
  FileStatus ReadWholeLines(std::string_view* lines);
  FileStatus Close();

 private:
  FileStatus AtEndAfterBuffer(bool* at_end);
  FileStatus Fill();
  FileStatus SkipLineFeed();
  /// The line end's rule: an LF right behind a CR belongs to it. Takes the
  /// LF when it is next in the buffer.
  void TakeLineFeed() {
    if (pos_ < length_ && buffer_[pos_] == '\n') ++pos_;
  }
  /// Where the next CR from pos_ stands in the buffer, or -1 for none.
  std::size_t NextCr();

  std::unique_ptr<SequentialFile> file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
  bool ended_ = false;        // no more bytes will come from the file
  bool after_cr_ = false;     // an LF next still belongs to the last line end
  bool marked_ = false;       // the end came at a 0x1A
  Str255 carried_;            // a viewed line that ran over a refill
  std::size_t cr_window_ = static_cast<std::size_t>(-1);  // where cr_bits_ starts
  std::uint64_t cr_bits_ = 0;  // the CRs of the 64 bytes from cr_window_
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_TEXT_READER_H_
