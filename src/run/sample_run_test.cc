// The whole run over the sample BBS shipped in examples/sample, on the fake
// platform with its set clock (and so a set seed): the bulletin pair it
// writes is compared byte for byte with the pair checked in beside this
// file, whose version is a placeholder (testing/golden_file.h). This is the
// one test in which the real readers feed the real sections. Set
// ORVANTA_UPDATE_GOLDEN=1 to write the pair anew after a change that is
// meant; then read it before committing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "run/driver.h"
#include "testing/fake_platform.h"
#include "testing/golden_file.h"
#include "tools/user_source.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

const fs::path kHere = fs::path(__FILE__).parent_path();

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sample BBS; `change`, when given, alters its users and its log first.
using SampleChange = std::function<void(std::vector<UserRecord>& users, std::string& log)>;
void LayOutSample(FakePlatform& platform, const SampleChange& change = nullptr) {
  const fs::path sample = kHere / ".." / ".." / "examples" / "sample";
  std::vector<UserRecord> users;
  std::string error;
  ASSERT_TRUE(ParseUserSource(ReadFile(sample / "users.txt"), &users, &error)) << error;
  std::string log = ReadFile(sample / "CALLERS.LOG");
  if (change) change(users, log);
  std::string user_file;
  for (const UserRecord& user : users) user_file += EncodeUserRecord(user);

  platform.fs.AddFile("KELVARO.CFG", ReadFile(sample / "KELVARO.CFG"));
  platform.fs.AddDirectory("WORK");
  platform.fs.AddDirectory("DISPLAY");
  platform.fs.AddFile("WORK/SFUSERS.DAT", user_file);
  platform.fs.AddFile("WORK/CALLERS.LOG", log);
}

void ExpectTheCheckedInPair(const FakePlatform& platform, bool update) {
  for (const char* extension : {".BBS", ".CLR"}) {
    const auto written = platform.fs.files.find(std::string("DISPLAY/BULLET1") + extension);
    ASSERT_NE(written, platform.fs.files.end()) << extension;
    const fs::path golden = testing::TestdataFile(std::string("sample") + extension);
    if (update) testing::WriteGolden(golden, written->second);
    EXPECT_TRUE(written->second == testing::ReadGolden(golden)) << extension << " differs from " << golden;
  }
  // Nothing but the pair is left beside it.
  for (const auto& [path, contents] : platform.fs.files) {
    if (path.rfind("DISPLAY/", 0) != 0) continue;
    EXPECT_TRUE(path == "DISPLAY/BULLET1.BBS" || path == "DISPLAY/BULLET1.CLR") << path;
  }
}

// Network shares and FUSE mounts give fewer bytes than asked: the
// configuration, the user file and the callers log read the same under
// reads of one byte, or of any count, and the pair is the same.
TEST(SampleRun, WritesTheCheckedInBulletinPair) {
  std::mt19937 counts(1994);
  std::optional<Screen> screen;  // as the whole reads leave it
  const struct {
    const char* name;
    std::function<std::size_t(std::size_t)> short_read;
  } reads[] = {
      {"whole reads", nullptr},
      {"one byte a read", [](std::size_t) -> std::size_t { return 1; }},
      {"reads of any count", [&](std::size_t asked) -> std::size_t { return 1 + counts() % asked; }},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    FakePlatform platform;
    LayOutSample(platform);
    if (HasFatalFailure()) return;
    platform.fs.short_read = r.short_read;
    ASSERT_EQ(RunOrvanta(platform), 0);
    ExpectTheCheckedInPair(platform, r.short_read == nullptr && std::getenv("ORVANTA_UPDATE_GOLDEN") != nullptr);
    ASSERT_TRUE(platform.final_screen);
    if (!screen) screen = platform.final_screen;
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(platform.final_screen->RowText(row), screen->RowText(row)) << row;
  }
}

// The sample with the top caller's name and the log's date holding what a
// caller could type to act on every viewer's terminal: the pair is the one
// that names with blanks in their place give, byte for byte.
TEST(SampleRun, AHostileNameAndDateGiveThePairOfTheirBlankedText) {
  const std::string bomb = "\x1B[2J\x1B[0;68;\"DEL *.*\";13p\r\nFORGED\b\b\x1A";
  const std::string date = "\x1B[2J\n\b\x7F\x01";  // the 8 characters of the log's head from 49 on
  const auto blanked = [](std::string text) {
    for (char& c : text) {
      if ((c >= 0x01 && c <= 0x1F) || c == 0x7F) c = ' ';
    }
    return text;
  };
  const auto with = [](const std::string& name, const std::string& since) {
    return [=](std::vector<UserRecord>& users, std::string& log) {
      auto top = std::max_element(users.begin(), users.end(),
                                  [](const UserRecord& a, const UserRecord& b) { return a.Calls < b.Calls; });
      top->UserName = Str255(name);
      log.replace(48, since.size(), since);
    };
  };
  FakePlatform hostile, plain;
  LayOutSample(hostile, with(bomb, date));
  LayOutSample(plain, with(blanked(bomb), blanked(date)));
  if (HasFatalFailure()) return;
  ASSERT_EQ(RunOrvanta(hostile), 0);
  ASSERT_EQ(RunOrvanta(plain), 0);
  for (const char* path : {"DISPLAY/BULLET1.BBS", "DISPLAY/BULLET1.CLR"}) {
    const std::string& written = hostile.fs.files[path];
    EXPECT_NE(written.find(" [2J [0;68;\"DEL *.*\";13p  FORGED   "), std::string::npos) << path;
    EXPECT_NE(written.find(" since  [2J    :"), std::string::npos) << path;
    EXPECT_TRUE(written == plain.fs.files[path]) << path;
  }
}

}  // namespace
}  // namespace orvanta
