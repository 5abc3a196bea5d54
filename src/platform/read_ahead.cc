/*
 * Serves positioned reads from one block kept in memory. ReadInPlace answers from the block when
 * it holds the whole range; otherwise Refill makes the block start at the asked offset and fills
 * it through the platform's ReadBlock. The views point into the block, so a later refill makes
 * them stale.
 */
#include "platform/read_ahead.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_error.h"

namespace orvanta {

ReadAheadRecordFile::ReadAheadRecordFile(std::size_t block_size) : block_(block_size == 0 ? 1 : block_size) {}

FileStatus ReadAheadRecordFile::ReadInPlace(std::int64_t offset, std::size_t n, std::string_view* bytes) {
  if (offset >= block_start_ &&
      offset + static_cast<std::int64_t>(n) <= block_start_ + static_cast<std::int64_t>(block_length_)) {
    *bytes = std::string_view(block_.data() + (offset - block_start_), n);
    return dos::kOk;
  }
  return Refill(offset, n, bytes);
}

FileStatus ReadAheadRecordFile::Refill(std::int64_t offset, std::size_t n, std::string_view* bytes) {
  *bytes = {};
  // What the block holds from `offset` on moves to its front, so that the
  // file is still read once, block after block.
  std::size_t kept = 0;
  const std::int64_t block_end = block_start_ + static_cast<std::int64_t>(block_length_);
  if (offset >= block_start_ && offset < block_end) {
    kept = static_cast<std::size_t>(block_end - offset);
    // The two ranges can overlap, which memcpy does not allow.
    std::memmove(block_.data(), block_.data() + (offset - block_start_), kept);
  }
  // A record longer than the block makes it grow.
  if (block_.size() < n) block_.resize(n);
  block_start_ = offset;
  block_length_ = kept;
  while (block_length_ < n) {
    std::size_t got = 0;
    const FileStatus err = ReadBlock(offset + static_cast<std::int64_t>(block_length_),
                                     block_.data() + block_length_, block_.size() - block_length_, &got);
    if (!err.ok()) {
      // An emptied block makes the next read ask the file again.
      block_length_ = 0;
      return err;
    }
    if (got == 0) break;  // the end of the file
    block_length_ += got;
  }
  *bytes = std::string_view(block_.data(), std::min(n, block_length_));
  return dos::kOk;
}

}  // namespace orvanta
