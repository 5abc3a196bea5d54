/*
 * Checks the read-ahead logic against a file held in memory, so that block reads can be counted
 * and made to fail at will. The tests ask for records through ReadAt, and what the block does not
 * hold comes back to the fake's ReadBlock. They compare the bytes delivered, then the number and
 * total size of the block reads, and last the recovery after an error.
 */
#include "platform/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dos_error.h"
#include "testing/file_test_support.h"

namespace orvanta {
namespace {

// A file in memory that counts the block reads asked of it and can be told
// to fail them.
class MemoryRecordFile final : public ReadAheadRecordFile {
 public:
  MemoryRecordFile(std::string contents, std::size_t block_size)
      : ReadAheadRecordFile(block_size), contents_(std::move(contents)) {}
  FileStatus Size(std::int64_t* bytes) override {
    *bytes = static_cast<std::int64_t>(contents_.size());
    return dos::kOk;
  }
  FileStatus Close() override { return dos::kOk; }

  int block_reads = 0;
  std::size_t bytes_read = 0;
  int fail_with = dos::kOk;

 private:
  FileStatus ReadBlock(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    ++block_reads;
    // A failed read still counts as asked for, but leaves `*got` and the buffer untouched.
    if (fail_with != dos::kOk) return fail_with;
    const auto at = static_cast<std::size_t>(offset);
    *got = at < contents_.size() ? std::min(n, contents_.size() - at) : 0;
    // Past the end the source pointer is held at the end of the contents: offset 5000 of 1000
    // copies 0 bytes from position 1000.
    std::memcpy(buffer, contents_.data() + std::min(at, contents_.size()), *got);
    bytes_read += *got;
    return dos::kOk;
  }

  std::string contents_;
};

std::string Numbered(std::size_t size) {
  std::string contents(size, '\0');
  // The pattern repeats every 251 bytes, out of step with a 256-byte block: byte 256 holds 5, not
  // 0, so data taken from the wrong block does not match.
  for (std::size_t i = 0; i < size; ++i) contents[i] = static_cast<char>(i % 251);
  return contents;
}

TEST(ReadAheadRecordFile, ReadsRecordsAcrossBlocksAndStopsAtTheEnd) {
  const std::string contents = Numbered(1000);
  // The block is smaller than the 315-byte records, so one record needs more than a block's worth.
  MemoryRecordFile file(contents, 256);
  const struct {
    std::int64_t offset;
    std::size_t n, got;
  } reads[] = {
      {0, 315, 315},    {315, 315, 315}, {630, 315, 315}, {945, 315, 55},  // in order, the last cut short
      {1000, 315, 0},   {5000, 315, 0},                                   // at and past the end
      {100, 10, 10},    {250, 10, 10},                                    // back, and across a block's end
  };
  for (const auto& r : reads) {
    char buffer[315];
    // Starts at 1 so that the 0 expected at the end must really be stored.
    std::size_t got = 1;
    ASSERT_EQ(ReadAt(file, r.offset, buffer, r.n, &got), dos::kOk) << r.offset;
    ASSERT_EQ(got, r.got) << r.offset;
    // At offset 5000 substr would throw, being beyond the contents.
    if (got != 0) {
      EXPECT_EQ(std::string(buffer, got), contents.substr(static_cast<std::size_t>(r.offset), got)) << r.offset;
    }
  }
}

TEST(ReadAheadRecordFile, ReadsInOrderAskOnceABlock) {
  MemoryRecordFile file(Numbered(64 * 315), 4096);
  char record[315];
  for (int i = 0; i < 64; ++i) {
    std::size_t got = 0;
    ASSERT_EQ(ReadAt(file, i * 315, record, sizeof record, &got), dos::kOk);
    ASSERT_EQ(got, sizeof record);
  }
  // 20160 bytes in blocks of 4096, rounded up, make 5 reads.
  EXPECT_EQ(file.block_reads, (64 * 315 + 4095) / 4096);
  // A record across a block's end keeps the bytes the block already holds.
  EXPECT_EQ(file.bytes_read, std::size_t{64 * 315});
}

TEST(ReadAheadRecordFile, AFailedBlockReadIsPassedOnAndNotKept) {
  MemoryRecordFile file(Numbered(1000), 256);
  char buffer[10];
  std::size_t got = 0;
  file.fail_with = dos::kAccessDenied;
  EXPECT_EQ(ReadAt(file, 0, buffer, sizeof buffer, &got), dos::kAccessDenied);
  file.fail_with = dos::kOk;
  // The same offset again: it succeeds only if the failed read left nothing behind that passes for
  // data.
  ASSERT_EQ(ReadAt(file, 0, buffer, sizeof buffer, &got), dos::kOk);
  EXPECT_EQ(got, sizeof buffer);
}

}  // namespace
}  // namespace orvanta
