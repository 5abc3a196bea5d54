// orvanta-bench-bbs: lays out a BBS folder for the benchmark: KELVARO.CFG,
// WORK/SFUSERS.DAT with a full user file and WORK/CALLERS.LOG with the
// given number of lines, and an empty DISPLAY folder. With --dense, every
// line of the log is a call or an activity, a quarter of them calls.
//
//   orvanta-bench-bbs [--dense] DIR [LOG_LINES [USER_RECORDS]]
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/synthetic_bbs.h"

namespace {

bool MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool WriteFile(const std::string& path, const std::function<void(const orvanta::ByteSink&)>& make) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = true;
  make([&](std::string_view bytes) { ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(); });
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool dense = argc > 1 && std::strcmp(argv[1], "--dense") == 0;
  if (dense) {
    --argc;
    ++argv;
  }
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: orvanta-bench-bbs [--dense] DIR [LOG_LINES [USER_RECORDS]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::uint64_t lines = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1'000'000;
  const auto records = static_cast<std::uint32_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 32768);
  const auto write_log = dense ? orvanta::WriteDenseCallersLog : orvanta::WriteSyntheticCallersLog;

  if (!MakeDirectory(dir) || !MakeDirectory(dir + "/WORK") || !MakeDirectory(dir + "/DISPLAY")) {
    std::fprintf(stderr, "orvanta-bench-bbs: cannot make %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  const bool ok =
      WriteFile(dir + "/KELVARO.CFG",
                [](const orvanta::ByteSink& out) { out("Bench BBS\r\nWORK\\\r\nDISPLAY\\BULLET1\r\n#1 #26 #103\r\n"); }) &&
      WriteFile(dir + "/WORK/SFUSERS.DAT",
                [&](const orvanta::ByteSink& out) { orvanta::WriteSyntheticUsers(7, records, out); }) &&
      WriteFile(dir + "/WORK/CALLERS.LOG",
                [&](const orvanta::ByteSink& out) { write_log(7, lines, out); });
  if (!ok) {
    std::fprintf(stderr, "orvanta-bench-bbs: cannot write into %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
