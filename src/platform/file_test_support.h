#ifndef ORVANTA_PLATFORM_FILE_TEST_SUPPORT_H_
#define ORVANTA_PLATFORM_FILE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/dos_error.h"
#include "platform/files.h"

namespace orvanta {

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

#endif  // ORVANTA_PLATFORM_FILE_TEST_SUPPORT_H_
