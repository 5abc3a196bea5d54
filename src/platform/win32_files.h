#ifndef ORVANTA_PLATFORM_WIN32_FILES_H_
#define ORVANTA_PLATFORM_WIN32_FILES_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvanta {

/// The file system of a Windows machine. Paths are taken as the BBS writes
/// them, drive letters and backslashes as they stand; names are matched
/// without regard to case by the file system itself.
std::unique_ptr<FileSystem> NewWin32FileSystem();

/// A path's code page 437 bytes as the UTF-16 name the file API takes.
std::wstring WidePath(std::string_view cp437_path);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_WIN32_FILES_H_
