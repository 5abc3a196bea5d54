#include "platform/read_ahead.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"

namespace orvanta {

ReadAheadRecordFile::ReadAheadRecordFile(std::size_t block_size) : block_(block_size == 0 ? 1 : block_size) {}

int ReadAheadRecordFile::ReadAt(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  while (*got < n) {
    const std::int64_t at = offset + static_cast<std::int64_t>(*got);
    if (at < block_start_ || at >= block_start_ + static_cast<std::int64_t>(block_length_)) {
      block_start_ = at;
      block_length_ = 0;
      if (int err = ReadBlock(at, block_.data(), block_.size(), &block_length_); err != dos::kOk) {
        block_length_ = 0;
        return err;
      }
      if (block_length_ == 0) return dos::kOk;  // end of file
    }
    const std::size_t from = static_cast<std::size_t>(at - block_start_);
    const std::size_t take = std::min(n - *got, block_length_ - from);
    std::memcpy(buffer + *got, block_.data() + from, take);
    *got += take;
  }
  return dos::kOk;
}

}  // namespace orvanta
