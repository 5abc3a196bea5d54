#ifndef ORVANTA_TESTING_GOLDEN_FILE_H_
#define ORVANTA_TESTING_GOLDEN_FILE_H_

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "build/version.h"

namespace orvanta::testing {

/// What a golden bulletin holds where the program names itself and its
/// version, so that a new version changes no golden: the program still
/// writes the version, and the tests put it in the golden before comparing.
inline constexpr std::string_view kVersionPlaceholder = "ORVANTA v@VERSION@";

/// The file `name` of the files the tests compare with, which sit in
/// testdata/ beside this header.
inline std::filesystem::path TestdataFile(std::string_view name) {
  return std::filesystem::path(__FILE__).parent_path() / "testdata" / name;
}

/// `text` with every `from` in it replaced by `to`.
inline std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

/// The golden file at `path` as this version writes it; empty when there
/// is none.
inline std::string ReadGolden(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return ReplaceAll(bytes.str(), kVersionPlaceholder, kProgramVersion);
}

/// Writes `bytes`, as the program wrote them, to the golden file at `path`,
/// with the placeholder for the version.
inline void WriteGolden(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << ReplaceAll(bytes, kProgramVersion, kVersionPlaceholder);
}

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTING_GOLDEN_FILE_H_
