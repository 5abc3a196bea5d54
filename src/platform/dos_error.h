#ifndef ORVANTA_PLATFORM_DOS_ERROR_H_
#define ORVANTA_PLATFORM_DOS_ERROR_H_

#include <memory>
#include <string>
#include <string_view>

namespace orvanta {

/// The failure numbers that the run reports, as DOS gave them. 0 is
/// success throughout the file layer.
namespace dos {
inline constexpr int kOk = 0;
inline constexpr int kInvalidFunction = 1;  // a lock on a file system that has none
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kLockViolation = 33;  // another holder has the lock
inline constexpr int kFileExists = 80;     // a file that must not be replaced is there
inline constexpr int kDiskRead = 100;   // a record read short
inline constexpr int kDiskWrite = 101;  // a write failed or was taken in part
// The device did not confirm what was written: the run's status when the
// new pair is in place but its folder could not be forced to the disk.
inline constexpr int kDeviceWriteFault = 160;
}  // namespace dos

/// DOS's own words for a failure number, for a failure whose system gave
/// none (a record read short, a name that does not fit, the fake file
/// system); empty for a number DOS had no words for.
constexpr std::string_view DosMessage(int dos_number) {
  switch (dos_number) {
    case dos::kInvalidFunction: return "Invalid function";
    case dos::kFileNotFound: return "File not found";
    case dos::kPathNotFound: return "Path not found";
    case dos::kTooManyOpenFiles: return "Too many open files";
    case dos::kAccessDenied: return "Access denied";
    case dos::kLockViolation: return "Lock violation";
    case dos::kFileExists: return "File exists";
    case dos::kDiskRead: return "Disk read error";
    case dos::kDiskWrite: return "Disk write error";
    case dos::kDeviceWriteFault: return "Device write fault";
    default: return {};
  }
}

/// What a person needs to hear of a failure besides its number: the file
/// as the system found it on the disk, the system's own words for the
/// cause, in the system's language (UTF-8), and where the cause is likely a
/// setting, a hint at it.
struct FailureDetail {
  std::string Path;
  std::string Reason;
  std::string Hint;
};

/// What a file operation gives back: success, or the DOS failure number
/// that the run reports for it, with the system's own code for the cause
/// (errno on POSIX, GetLastError on Windows) where the system gave one, and
/// the detail that the run tells the sysop on standard error. The code is
/// for the file layer's own choices and for the tests. A status dropped
/// unread is a compiler warning; a caller that has no use for a failure
/// says so with Ignore, and why.
///
/// Success and a bare number carry no detail and cost two numbers; the
/// detail is made only at a failure. Making or copying it never throws:
/// with no memory left for it, the failure keeps its number alone.
class [[nodiscard]] FileStatus {
 public:
  /// Success.
  FileStatus() = default;
  /// A DOS failure number is a status; 0 is success.
  FileStatus(int dos_number) : number_(dos_number) {}  // NOLINT: a number is a status
  /// A failure with the system's own code for it.
  FileStatus(int dos_number, int system_code) : number_(dos_number), system_code_(system_code) {}
  /// A failure of the file `path` (as found on disk), with the system's
  /// code, its words `reason` for it and a `hint` at a likely cause.
  FileStatus(int dos_number, int system_code, std::string_view path, std::string_view reason,
             std::string_view hint = {})
      : number_(dos_number), system_code_(system_code), detail_(NewDetail(path, reason, hint)) {}

  FileStatus(const FileStatus& other)
      : number_(other.number_), system_code_(other.system_code_), detail_(CopyDetail(other)) {}
  FileStatus& operator=(const FileStatus& other) {
    if (this != &other) *this = FileStatus(other);
    return *this;
  }
  FileStatus(FileStatus&&) noexcept = default;
  FileStatus& operator=(FileStatus&&) noexcept = default;
  ~FileStatus() = default;

  bool ok() const { return number_ == dos::kOk; }
  /// The DOS failure number, 0 on success.
  int number() const { return number_; }
  /// The system's own code for the failure; 0 where it gave none (success,
  /// a write taken only in part, the fake file system).
  int system_code() const { return system_code_; }
  /// The file the failure is about, as found on disk; empty where the
  /// status names none.
  std::string_view path() const { return detail_ ? std::string_view(detail_->Path) : std::string_view(); }
  /// The system's words for the cause; DOS's for the number where the
  /// system gave none.
  std::string_view reason() const {
    return detail_ && !detail_->Reason.empty() ? std::string_view(detail_->Reason) : DosMessage(number_);
  }
  /// A hint at a setting that likely caused the failure; empty where none.
  std::string_view hint() const { return detail_ ? std::string_view(detail_->Hint) : std::string_view(); }
  /// Drops the status on purpose; `why` is for the reader of the call.
  void Ignore([[maybe_unused]] const char* why) const {}

  /// Two statuses are equal when the run reports the same number for them,
  /// whatever the system's code and the detail.
  friend bool operator==(const FileStatus& a, const FileStatus& b) { return a.number_ == b.number_; }

 private:
  static std::unique_ptr<const FailureDetail> NewDetail(std::string_view path, std::string_view reason,
                                                       std::string_view hint) noexcept {
    try {
      return std::make_unique<const FailureDetail>(
          FailureDetail{std::string(path), std::string(reason), std::string(hint)});
    } catch (...) {
      return nullptr;
    }
  }
  static std::unique_ptr<const FailureDetail> CopyDetail(const FileStatus& other) noexcept {
    const FailureDetail* detail = other.detail_.get();
    return detail != nullptr ? NewDetail(detail->Path, detail->Reason, detail->Hint) : nullptr;
  }

  int number_ = dos::kOk;
  int system_code_ = 0;
  std::unique_ptr<const FailureDetail> detail_;
};

// The one table from an operating system's refusal to a DOS failure number,
// for both systems: the number is the one DOS gave for the same refusal, so
// that a run on either reports the same. Where DOS had no such refusal, the
// nearest it had.
//
//   condition                         POSIX errno         Win32 error        DOS
//   no such file, its folder exists   ENOENT              FILE_NOT_FOUND       2
//   no such folder, or a bad name     ENOENT, ENOTDIR,    PATH_NOT_FOUND,      3
//                                     ENAMETOOLONG        INVALID_NAME, ...
//   too many open files               EMFILE, ENFILE      TOO_MANY_OPEN_FILES  4
//   may not, read-only, a directory   EACCES, EPERM,      ACCESS_DENIED,       5
//   where a file is wanted, in use    EROFS, EISDIR, ...  SHARING_VIOLATION
//   no room on the disk, at a create, ENOSPC, EDQUOT      DISK_FULL,           5
//   rename, link, remove or close                         HANDLE_DISK_FULL
//   another holder has the lock       EWOULDBLOCK (lock)  LOCK_VIOLATION      33
//   the file system has no locks      ENOLCK, EOPNOTSUPP, NOT_SUPPORTED,       1
//                                     ENOSYS (lock)       INVALID_FUNCTION,
//                                                         CALL_NOT_IMPLEMENTED
//   anything else                     any other           any other            5
//
// A full disk is 5 at a create or a rename, as DOS refused its own with 5
// when no room was left for the new entry. A write that fails, on a full
// disk or otherwise, is 101: the writer gives that itself (DOS took such a
// write only in part, which the runtime reported as 101), not this table.
// A lock refused for want of locks is 1, as DOS answered a lock asked
// without SHARE loaded: the lock gives that itself, since only there does
// the system's answer mean it.
//
// Each system's half is declared in its own header: posix_dos_error.h and
// win32_dos_error.h.

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_DOS_ERROR_H_
