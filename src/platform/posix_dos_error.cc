#include "platform/posix_dos_error.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/path.h"

namespace orvanta {
namespace {

// The directory part of a native path, "." when there is none.
std::string DirectoryOf(const std::string& path) {
  const std::string_view dir = DirectoryPart(path);
  if (!dir.empty()) return std::string(dir);
  return path.starts_with('/') ? "/" : ".";
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int DosErrorFromErrno(int err, const std::string& path) {
  switch (err) {
    case 0:
      return dos::kOk;
    case ENOENT:
      return IsDirectory(DirectoryOf(path)) ? dos::kFileNotFound : dos::kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return dos::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return dos::kAccessDenied;
    case ENOSPC:  // no room for a new entry: see the table in dos_error.h
    case EDQUOT:
      return dos::kAccessDenied;
    default:
      return dos::kAccessDenied;
  }
}

}  // namespace orvanta
