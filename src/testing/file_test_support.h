#ifndef ORVANTA_TESTING_FILE_TEST_SUPPORT_H_
#define ORVANTA_TESTING_FILE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/files.h"

namespace orvanta {

/// For the tests' messages: GoogleTest finds it through the argument.
inline void PrintTo(const FileStatus& status, std::ostream* out) {
  *out << "DOS failure " << status.number();
  if (status.system_code() != 0) *out << " (system code " << status.system_code() << ")";
}

/// Reads up to `n` bytes at `offset` into `buffer`, fewer only at the end
/// of the file: ReadInPlace with a copy, as a test compares them.
inline FileStatus ReadAt(RecordFile& file, std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) {
  std::string_view bytes;
  const FileStatus err = file.ReadInPlace(offset, n, &bytes);
  *got = bytes.copy(buffer, bytes.size());
  return err;
}

/// The whole contents of a file opened for reading line by line, read in
/// small pieces; every read must succeed.
inline std::string ReadAll(SequentialFile& file) {
  std::string contents;
  char buffer[7];
  for (;;) {
    std::size_t got = 0;
    EXPECT_EQ(file.Read(buffer, sizeof buffer, &got), dos::kOk);
    if (got == 0) return contents;
    contents.append(buffer, got);
  }
}

/// What every file system's lock must do, on the lock file `lock_path` in
/// a folder that exists: the lock holds off a second taker in this process
/// as it does another process, and is free again once its holder goes; the
/// lock file is made empty and stays.
inline void ExpectLockHeldUntilItsHolderGoes(FileSystem& files, const std::string& lock_path) {
  std::unique_ptr<FileLock> first, second;
  ASSERT_EQ(files.TryLock(lock_path, &first), dos::kOk);
  EXPECT_EQ(files.TryLock(lock_path, &second), dos::kLockViolation);
  EXPECT_EQ(second, nullptr);
  first.reset();
  EXPECT_EQ(files.TryLock(lock_path, &second), dos::kOk);
  second.reset();
  std::unique_ptr<SequentialFile> lock_file;
  ASSERT_EQ(files.OpenSequential(lock_path, NameMatch::kExact, &lock_file), dos::kOk) << "the lock file stays";
  EXPECT_EQ(ReadAll(*lock_file), "");
}

}  // namespace orvanta

#endif  // ORVANTA_TESTING_FILE_TEST_SUPPORT_H_
