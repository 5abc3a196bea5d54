// Drives a whole run with any bytes: the input is the configuration file,
// the user file and the callers log, in that order, each ended by the
// marker below (a missing marker leaves the files after it empty). The
// folders WORK and DISPLAY exist, and a previous bulletin stands in
// DISPLAY. Whatever the bytes, the run ends in one of its own ways, closes
// every file it opened, leaves no temporary behind, and either writes a
// complete pair or leaves the previous one as it was.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/fuzz_targets_common.h"
#include "platform/fake_platform.h"
#include "run/driver.h"

namespace {

constexpr std::string_view kMarker = "\n=====\n";

// The next part of `input`, up to the marker or the end.
std::string TakePart(std::string_view& input) {
  const std::size_t at = input.find(kMarker);
  const std::string part(input.substr(0, at));
  input.remove_prefix(at == std::string_view::npos ? input.size() : at + kMarker.size());
  return part;
}

bool EndsWith(const std::string& path, std::string_view ending) {
  return path.size() >= ending.size() && path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  orvanta::FakePlatform platform;
  platform.fs.AddFile("KELVARO.CFG", TakePart(input));
  platform.fs.AddDirectory("WORK");
  platform.fs.AddDirectory("DISPLAY");
  platform.fs.AddFile("WORK/SFUSERS.DAT", TakePart(input));
  platform.fs.AddFile("WORK/CALLERS.LOG", TakePart(input));
  platform.fs.AddFile("DISPLAY/BULLET1.BBS", "old plain\r\n");
  platform.fs.AddFile("DISPLAY/BULLET1.CLR", "old colour\r\n");
  const std::map<std::string, std::string> before = platform.fs.files;

  const int status = orvanta::RunOrvanta(platform);

  // The fake files fail nothing on their own: a run ends normally, after
  // reporting an input, or with a partial user record (100), a path that
  // cannot be (2, 3) or a folder where a file should be (5). A break
  // never comes.
  ORVANTA_FUZZ_CHECK(status == 0 || status == 2 || status == 3 || status == 5 || status == 100);
  ORVANTA_FUZZ_CHECK(platform.final_screen.has_value());
  for (const auto& [path, count] : platform.fs.open_count) ORVANTA_FUZZ_CHECK(count == 0);
  for (const auto& [path, contents] : platform.fs.files) {
    ORVANTA_FUZZ_CHECK(!EndsWith(path, ".BB$") && !EndsWith(path, ".CL$") && !EndsWith(path, ".BK$"));
  }
  // Nothing is removed, and only a complete run changes anything: the two
  // files of its new pair, each made of whole lines.
  for (const auto& [path, contents] : before) ORVANTA_FUZZ_CHECK(platform.fs.files.count(path) == 1);
  int changed = 0;
  for (const auto& [path, contents] : platform.fs.files) {
    const auto old = before.find(path);
    if (old != before.end() && old->second == contents) continue;
    ++changed;
    ORVANTA_FUZZ_CHECK(status == 0);
    ORVANTA_FUZZ_CHECK(EndsWith(path, ".BBS") || EndsWith(path, ".CLR"));
    ORVANTA_FUZZ_CHECK(EndsWith(contents, "\r\n"));
  }
  ORVANTA_FUZZ_CHECK(changed == 0 || changed == 2);
  return 0;
}
