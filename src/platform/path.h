#ifndef ORVANTA_PLATFORM_PATH_H_
#define ORVANTA_PLATFORM_PATH_H_

// The little that the file systems (the POSIX one and the fake) do with a
// path's text, written once.

#include <algorithm>
#include <string>
#include <string_view>

namespace orvanta {

/// A configuration path with its backslashes turned to slashes: DOS
/// separators as POSIX and the fake file system take them.
inline std::string WithSlashes(std::string_view dos_path) {
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

/// The part of a slashed path before its last slash; empty when it has
/// none, and for a name at the root.
inline std::string_view DirectoryPart(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

/// The part of a slashed path up to its last slash and with it: the folder
/// that the path's last name is looked up in, in the form that the name
/// follows directly; empty for the current folder.
inline std::string_view FolderPart(std::string_view path) { return path.substr(0, path.find_last_of('/') + 1); }

/// The part of a slashed path after its last slash: the whole path when it
/// has none.
inline std::string_view NamePart(std::string_view path) { return path.substr(path.find_last_of('/') + 1); }

/// Whether two names are the same but for the case of their ASCII letters,
/// as the BBS's fixed file names are matched.
inline bool EqualFoldingCase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return fold(x) == fold(y); });
}

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_PATH_H_
