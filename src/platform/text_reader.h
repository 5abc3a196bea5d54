#ifndef ORVANTA_PLATFORM_TEXT_READER_H_
#define ORVANTA_PLATFORM_TEXT_READER_H_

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
/// yields an empty line. Every call returns a DOS failure number.
class TextReader {
 public:
  explicit TextReader(std::unique_ptr<SequentialFile> file, std::size_t buffer_size = 64 * 1024);

  /// `*at_end` tells whether no character is left before the end.
  int AtEnd(bool* at_end);
  int ReadLine(Str255* line);
  /// As ReadLine, without copying the line where it can: `*line` shows it
  /// in the reader's own buffer, valid until the next call on the reader.
  int ReadLine(std::string_view* line);
  int Close();

 private:
  int Fill();
  int SkipLineFeed();

  std::unique_ptr<SequentialFile> file_;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
  bool ended_ = false;        // no more bytes will come from the file
  bool after_cr_ = false;     // an LF next still belongs to the last line end
  Str255 carried_;            // a viewed line that ran over a refill
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_TEXT_READER_H_
