#ifndef ORVANTA_TESTING_FILE_TEST_SUPPORT_H_
#define ORVANTA_TESTING_FILE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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

/// Creates `path` on `files` and appends `data` to it in one call: the
/// append gives `status` with the system's `code`, the file closes, and
/// where the append succeeded the file holds every byte of `data`.
inline void ExpectAppendGives(FileSystem& files, const std::string& path, std::string_view data, int status,
                              int code) {
  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(files.Create(path, &out), dos::kOk);
  const FileStatus written = out->Append(data);
  EXPECT_EQ(written, status);
  EXPECT_EQ(written.system_code(), code);
  EXPECT_EQ(out->Close(), dos::kOk);
  if (!written.ok()) return;
  std::unique_ptr<SequentialFile> in;
  ASSERT_EQ(files.OpenSequential(path, NameMatch::kExact, &in), dos::kOk);
  EXPECT_EQ(ReadAll(*in), data);
}

/// The run's files as each kind is opened: the callers log, read in turn
/// and at places, the user file, read by records, and a new display file.
struct RunFiles {
  std::unique_ptr<SequentialFile> log;
  std::unique_ptr<RecordFile> users;
  std::unique_ptr<WritableFile> created;
};

/// Opens on `files` the log at `log_path` and the user file at
/// `users_path`, which are there, and creates `created_path` with a few
/// bytes in it.
inline void OpenRunFiles(FileSystem& files, const std::string& log_path, const std::string& users_path,
                         const std::string& created_path, RunFiles* opened) {
  ASSERT_EQ(files.OpenSequential(log_path, NameMatch::kExact, &opened->log), dos::kOk);
  ASSERT_NE(opened->log->Ranged(), nullptr);
  ASSERT_EQ(files.OpenRecords(users_path, NameMatch::kExact, &opened->users), dos::kOk);
  ASSERT_EQ(files.Create(created_path, &opened->created), dos::kOk);
  ASSERT_EQ(opened->created->Append("new"), dos::kOk);
}

/// What every file system's readers do with one answer of the system's
/// read, which `fail_next_read` arranges: each of the run's ways of
/// reading, from the start, gives `status` with the system's `code`, and
/// the bytes `log_bytes` or `users_bytes` (none where it fails).
inline void ExpectEachReadGives(RunFiles& opened, const std::function<void()>& fail_next_read, int status, int code,
                                std::string_view log_bytes, std::string_view users_bytes) {
  char buffer[16];
  const struct {
    const char* what;
    std::function<FileStatus(std::size_t*)> read;
    std::string_view bytes;
  } readers[] = {
      {"the callers log, in turn", [&](std::size_t* got) { return opened.log->Read(buffer, sizeof buffer, got); },
       log_bytes},
      {"the callers log, at a place",
       [&](std::size_t* got) { return opened.log->Ranged()->ReadAt(0, buffer, sizeof buffer, got); }, log_bytes},
      {"the user file", [&](std::size_t* got) { return ReadAt(*opened.users, 0, buffer, sizeof buffer, got); },
       users_bytes},
  };
  for (const auto& r : readers) {
    fail_next_read();
    std::size_t got = 99;
    const FileStatus read = r.read(&got);
    EXPECT_EQ(read, status) << r.what;
    EXPECT_EQ(read.system_code(), code) << r.what;
    EXPECT_EQ(std::string_view(buffer, got), read.ok() ? r.bytes : "") << r.what;
  }
}

/// What every file system's files do when the system's close fails with
/// `code`, as `fail_next_close` arranges: each of the run's kinds of file
/// reports it as `status` with that code, and is closed all the same, once.
inline void ExpectEachFailedCloseReported(RunFiles& opened, const std::function<void()>& fail_next_close, int status,
                                          int code) {
  const struct {
    const char* what;
    std::function<FileStatus()> close;
  } closes[] = {
      {"the callers log", [&] { return opened.log->Close(); }},
      {"the user file", [&] { return opened.users->Close(); }},
      {"a new display file", [&] { return opened.created->Close(); }},
  };
  for (const auto& c : closes) {
    fail_next_close();
    const FileStatus closed = c.close();
    EXPECT_EQ(closed, status) << c.what;
    EXPECT_EQ(closed.system_code(), code) << c.what;
    EXPECT_EQ(c.close(), dos::kOk) << c.what << " is closed once";
  }
}

}  // namespace orvanta

#endif  // ORVANTA_TESTING_FILE_TEST_SUPPORT_H_
