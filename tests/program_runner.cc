/*
 * Gives tests a throwaway folder to run the program in, fills it with a sample board or an earlier
 * bulletin pair, and inspects what a run left there. A test makes the folder first and passes it
 * to the other helpers, which reach files through paths relative to it. Sample files are copied as
 * bytes, while the user file is parsed from text and encoded record by record.
 */
#include "tests/program_runner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/user_source.h"

namespace orvanta::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / ("orvanta-test-" + std::to_string(seed()));
    std::error_code ec;
    // False also when the name is already taken, so a folder that another process made is never
    // adopted and the next number is tried.
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken write permission away; give it back to clean up.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  // The error_code overloads keep a failed clean-up from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& contents) const {
  const fs::path target = fs::path(path_) / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << contents;
}

std::string TempDir::Read(const std::string& relative) const {
  // A named pipe that a run left where a file should be would hold the
  // test in the open; it reads as what it is instead.
  const fs::path path = fs::path(path_) / relative;
  std::error_code ec;
  // The type is checked without opening the path. A missing file passes on to the stream, which
  // fails to open and leaves the text empty.
  if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) return "(not a file)";
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempDir::Exists(const std::string& relative) const { return fs::exists(fs::path(path_) / relative); }

void TempDir::MakeDirectory(const std::string& relative) const {
  fs::create_directories(fs::path(path_) / relative);
}

std::string MaskFreeMemory(std::string output) {
  const std::string label = ">  Memory left ";
  const auto at = output.find(label);
  if (at == std::string::npos) return output;
  const auto digits = at + label.size();
  const auto dot = output.find_first_not_of("0123456789", digits);
  if (dot == std::string::npos || dot == digits || output[dot] != '.') return output;
  const auto next = output.find_first_not_of(' ', dot + 1);
  // The width covers the digits, the dot and the spaces up to the next text. At least one digit
  // and the dot are certain here, so width - 2 cannot wrap below zero. With "123.  5" it is 6, and
  // "N." plus four spaces keeps the 5 at its column; with nothing more on the row, the trailing
  // spaces go too.
  const std::size_t width = (next == std::string::npos ? output.size() : next) - digits;
  const bool more_on_row = next != std::string::npos && output[next] != '\n' && output[next] != '\r';
  output.replace(digits, width, more_on_row ? "N." + std::string(width - 2, ' ') : "N.");
  return output;
}

std::vector<std::string> DisplayLeftovers(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(dir.path()) / "DISPLAY")) {
    const std::string name = entry.path().filename().string();
    // A lock file that holds bytes, or is not a regular file, still counts as a leftover.
    if (name == "BULLET1.LK$" && entry.is_regular_file() && entry.file_size() == 0) continue;
    if (name != "BULLET1.BBS" && name != "BULLET1.CLR") names.push_back(name);
  }
  return names;
}

ProgramResult RunWithFolderUnwritable(const TempDir& dir, const std::string& folder, std::string* skipped) {
  std::string runner;
  *skipped = RunnerThatObeysPermissions(dir, &runner);
  // The run did not happen, so the result keeps its default status of -1; callers look at
  // `*skipped` first.
  if (!skipped->empty()) return ProgramResult{};
  const fs::path path = fs::path(dir.path()) / folder;
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const ProgramResult result = RunProgram(dir.path(), "", runner);
  // Needed before TempDir cleans up, since its destructor restores only the top folder's
  // permissions.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  return result;
}

void LayOutSample(const TempDir& dir) {
  auto read_source = [](const std::string& name) {
    std::ifstream in(fs::path(SourceDir()) / "examples" / "sample" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  dir.Write("KELVARO.CFG", read_source("KELVARO.CFG"));
  dir.Write("WORK/CALLERS.LOG", read_source("CALLERS.LOG"));
  std::vector<UserRecord> users;
  std::string error;
  // A bad source throws, which stops the test before any run on a half-made layout.
  if (!ParseUserSource(read_source("users.txt"), &users, &error)) throw std::runtime_error(error);
  std::string file;
  for (const auto& user : users) file += EncodeUserRecord(user);
  dir.Write("WORK/SFUSERS.DAT", file);
  dir.MakeDirectory("DISPLAY");
}

const char kOldPlain[] = "the previous bulletin, plain\r\n";
const char kOldColour[] = "\x1B[1;33mthe previous bulletin, in colour\r\n";

void WritePreviousPair(const TempDir& dir) {
  dir.Write("DISPLAY/BULLET1.BBS", kOldPlain);
  dir.Write("DISPLAY/BULLET1.CLR", kOldColour);
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  // A shell that could not be started gives the same empty string as a command that printed
  // nothing.
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

}  // namespace orvanta::testing
