#include "platform/posix_dos_error.h"

#include <locale.h>
#include <string.h>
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

// The environment's locale, made once, for the messages alone; the C
// locale where the environment names none that is installed.
locale_t MessageLocale() {
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

std::string_view ErrnoMessage(int err) {
  const locale_t locale = MessageLocale();
  return locale != static_cast<locale_t>(0) ? ::strerror_l(err, locale) : ::strerror(err);
}

// On DOS a path that starts with a drive letter is on that drive; here the
// drive is a folder, or a link to one, of that name beside the
// configuration (the current folder), as a board run under an emulator has
// its drive's folder linked in.
std::string DriveHint(int err, const std::string& path) noexcept {
  if (err != ENOENT && err != ENOTDIR) return {};
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && path[2] == '/';
  if (!drive) return {};
  struct stat st {};
  try {
    const std::string letter = path.substr(0, 2);
    if (::stat(letter.c_str(), &st) == 0) return {};
    return "no folder or link " + letter + " in the current folder stands for the drive " + letter;
  } catch (...) {
    return {};
  }
}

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
