#include "platform/win32_files.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace orvanta {
namespace {

// Readers and writers of the BBS may hold the same files open, as DOS with
// SHARE allowed; a file may also be renamed or removed while it is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int LastError() { return DosErrorFromWin32(::GetLastError()); }

int Open(const std::string& path, DWORD access, DWORD disposition, HANDLE* handle) {
  *handle = ::CreateFileW(WidePath(path).c_str(), access, kShareAll, nullptr, disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS: it is 5,
  // as on DOS.
  return *handle == INVALID_HANDLE_VALUE ? LastError() : dos::kOk;
}

int CloseHandleOnce(HANDLE* handle) {
  if (*handle == INVALID_HANDLE_VALUE) return dos::kOk;
  const BOOL ok = ::CloseHandle(*handle);
  *handle = INVALID_HANDLE_VALUE;
  return ok ? dos::kOk : LastError();
}

// Reads up to `n` bytes at `offset`, or from where the file stands when
// `offset` is negative; the end of the file is a read of 0 bytes.
int ReadHandle(HANDLE handle, std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  OVERLAPPED at{};
  if (offset >= 0) {
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  }
  DWORD read = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (!::ReadFile(handle, buffer, want, &read, offset >= 0 ? &at : nullptr)) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_HANDLE_EOF || err == ERROR_BROKEN_PIPE) return dos::kOk;
    return DosErrorFromWin32(err);
  }
  *got = read;
  return dos::kOk;
}

class Win32SequentialFile final : public SequentialFile {
 public:
  explicit Win32SequentialFile(HANDLE handle) : handle_(handle) {}
  ~Win32SequentialFile() override { CloseHandleOnce(&handle_); }
  int Read(char* buffer, std::size_t n, std::size_t* got) override { return ReadHandle(handle_, -1, buffer, n, got); }
  int Close() override { return CloseHandleOnce(&handle_); }

 private:
  HANDLE handle_;
};

// Reads ahead in large blocks: a scan asks for one small record at a time
// but walks the file in order.
class Win32RecordFile final : public RecordFile {
 public:
  explicit Win32RecordFile(HANDLE handle) : handle_(handle), block_(kBlockSize) {}
  ~Win32RecordFile() override { CloseHandleOnce(&handle_); }

  int Size(std::int64_t* bytes) override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) return LastError();
    *bytes = size.QuadPart;
    return dos::kOk;
  }

  int ReadAt(std::int64_t offset, char* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    while (*got < n) {
      const std::int64_t at = offset + static_cast<std::int64_t>(*got);
      if (at < block_start_ || at >= block_start_ + static_cast<std::int64_t>(block_length_)) {
        block_start_ = at;
        if (int err = ReadHandle(handle_, at, block_.data(), block_.size(), &block_length_); err != dos::kOk) {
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

  int Close() override { return CloseHandleOnce(&handle_); }

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  HANDLE handle_;
  std::vector<char> block_;
  std::int64_t block_start_ = 0;
  std::size_t block_length_ = 0;
};

class Win32WritableFile final : public WritableFile {
 public:
  explicit Win32WritableFile(HANDLE handle) : handle_(handle) {}
  ~Win32WritableFile() override { CloseHandleOnce(&handle_); }

  // A full disk, like any failed or partial write, is 101.
  int Append(std::string_view data) override {
    while (!data.empty()) {
      const DWORD n = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(handle_, data.data(), n, &written, nullptr) || written == 0) return dos::kDiskWrite;
      data.remove_prefix(written);
    }
    return dos::kOk;
  }

  int Sync() override { return ::FlushFileBuffers(handle_) ? dos::kOk : dos::kDiskWrite; }

  int Close() override { return CloseHandleOnce(&handle_); }

 private:
  HANDLE handle_;
};

// The file system matches names without regard to case, so NameMatch asks
// for nothing more here.
class Win32FileSystem final : public FileSystem {
 public:
  int OpenSequential(const std::string& path, NameMatch, std::unique_ptr<SequentialFile>* file) override {
    HANDLE handle;
    if (int err = Open(path, GENERIC_READ, OPEN_EXISTING, &handle); err != dos::kOk) return err;
    *file = std::make_unique<Win32SequentialFile>(handle);
    return dos::kOk;
  }

  int OpenRecords(const std::string& path, NameMatch, std::unique_ptr<RecordFile>* file) override {
    HANDLE handle;
    if (int err = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, &handle); err != dos::kOk) return err;
    *file = std::make_unique<Win32RecordFile>(handle);
    return dos::kOk;
  }

  int Create(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    HANDLE handle;
    if (int err = Open(path, GENERIC_WRITE, CREATE_ALWAYS, &handle); err != dos::kOk) return err;
    *file = std::make_unique<Win32WritableFile>(handle);
    return dos::kOk;
  }

  int Remove(const std::string& path) override {
    return ::DeleteFileW(WidePath(path).c_str()) ? dos::kOk : LastError();
  }

  // One step, on the disk before it returns, as a rename is on POSIX.
  int Rename(const std::string& from, const std::string& to) override {
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    return ::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags) ? dos::kOk : LastError();
  }
};

}  // namespace

std::wstring WidePath(std::string_view cp437_path) {
  std::wstring wide;
  wide.reserve(cp437_path.size());
  for (const char c : cp437_path) {
    const auto byte = static_cast<unsigned char>(c);
    // Below 0x80 the bytes are ASCII; the control bytes stay themselves
    // (not their screen glyphs), so that a name holding one is refused.
    wide.push_back(static_cast<wchar_t>(byte < 0x80 ? byte : Cp437CodePoint(byte)));
  }
  return wide;
}

std::unique_ptr<FileSystem> NewWin32FileSystem() { return std::make_unique<Win32FileSystem>(); }

}  // namespace orvanta
