#ifndef ORVANTA_PLATFORM_READ_AHEAD_H_
#define ORVANTA_PLATFORM_READ_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files.h"

namespace orvanta {

/// A record file that reads ahead in large blocks: a scan asks for one
/// small record at a time but walks the file in order. Each platform gives
/// the one positioned read it rests on.
class ReadAheadRecordFile : public RecordFile {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  int ReadAt(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) final;

 protected:
  explicit ReadAheadRecordFile(std::size_t block_size = kBlockSize);
  /// Reads up to `n` bytes at `offset`; `*got` is 0 only at the end of the
  /// file. Returns a DOS failure number.
  virtual int ReadBlock(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) = 0;

 private:
  std::vector<char> block_;
  std::int64_t block_start_ = 0;
  std::size_t block_length_ = 0;
};

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_READ_AHEAD_H_
