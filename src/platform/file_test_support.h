#ifndef ORVANTA_PLATFORM_FILE_TEST_SUPPORT_H_
#define ORVANTA_PLATFORM_FILE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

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

}  // namespace orvanta

#endif  // ORVANTA_PLATFORM_FILE_TEST_SUPPORT_H_
