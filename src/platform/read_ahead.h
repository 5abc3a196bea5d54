#ifndef ORVANTA_PLATFORM_READ_AHEAD_H_
#define ORVANTA_PLATFORM_READ_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace orvanta {

/// A record file that reads ahead in large blocks: a scan asks for one
/// small record at a time but walks the file in order, and is handed each
/// record where it lies in the block. Each platform gives the one
/// positioned read it rests on.
class ReadAheadRecordFile : public RecordFile {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  FileStatus ReadInPlace(std::int64_t offset, std::size_t n, std::string_view* bytes) final;

 protected:
  explicit ReadAheadRecordFile(std::size_t block_size = kBlockSize);
  /// Reads up to `n` bytes at `offset`; `*got` is 0 only at the end of the
  /// file.
  virtual FileStatus ReadBlock(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) = 0;

 private:
  /// ReadInPlace of what the block does not hold: the block then starts at
  /// `offset` and holds `n` bytes, or all up to the end of the file.
  FileStatus Refill(std::int64_t offset, std::size_t n, std::string_view* bytes);

  std::vector<char> block_;
  std::int64_t block_start_ = 0;
  std::size_t block_length_ = 0;
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_READ_AHEAD_H_
