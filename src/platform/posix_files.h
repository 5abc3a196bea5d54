#ifndef ORVANTA_PLATFORM_POSIX_FILES_H_
#define ORVANTA_PLATFORM_POSIX_FILES_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvanta {

/// The real file system of a POSIX machine.
std::unique_ptr<FileSystem> NewPosixFileSystem();

/// A configuration path in the machine's form: backslashes become slashes.
std::string NativePath(std::string_view dos_path);

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_POSIX_FILES_H_
