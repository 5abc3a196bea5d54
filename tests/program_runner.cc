#include "tests/program_runner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/user_source.h"

namespace orvanta::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "orvanta-test-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken write permission away; give it back to clean up.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void TempDir::Write(const std::string& relative, const std::string& contents) const {
  const fs::path target = fs::path(path_) / relative;
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << contents;
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(fs::path(path_) / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempDir::Exists(const std::string& relative) const { return fs::exists(fs::path(path_) / relative); }

void TempDir::MakeDirectory(const std::string& relative) const {
  fs::create_directories(fs::path(path_) / relative);
}

std::string ProgramPath() { return ORVANTA_BINARY; }
std::string SourceDir() { return ORVANTA_SOURCE_DIR; }

ProgramResult RunProgram(const std::string& dir, const std::string& shell_prefix, const std::string& runner) {
  const std::string command = "cd '" + dir + "' && " + shell_prefix + " exec " + runner + " '" + ProgramPath() +
                              "' </dev/null 2>/dev/null";
  ProgramResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int raw = ::pclose(pipe);
  if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) result.status = 128 + WTERMSIG(raw);
  return result;
}

bool RunnerThatObeysPermissions(const TempDir& dir, std::string* runner) {
  runner->clear();
  if (::geteuid() != 0) return true;
  // setpriv (util-linux) drops to the unprivileged "nobody" for the one run.
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) return false;
  // The folder and all in it become that user's, so that the test's own
  // permissions (a read-only file or folder) are what the program meets.
  const auto own = [](const std::filesystem::path& path) { return ::lchown(path.c_str(), 65534, 65534) == 0; };
  if (!own(dir.path())) return false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!own(entry.path())) return false;
  }
  *runner = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  return true;
}

std::string MaskFreeMemory(std::string output) {
  const std::string label = ">  Memory left ";
  const auto at = output.find(label);
  if (at == std::string::npos) return output;
  const auto digits = at + label.size();
  const auto dot = output.find_first_not_of("0123456789", digits);
  if (dot == std::string::npos || dot == digits || output[dot] != '.') return output;
  const auto next = output.find_first_not_of(' ', dot + 1);
  const std::size_t width = (next == std::string::npos ? output.size() : next) - digits;
  const bool more_on_row = next != std::string::npos && output[next] != '\n';
  output.replace(digits, width, more_on_row ? "N." + std::string(width - 2, ' ') : "N.");
  return output;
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
  if (!ParseUserSource(read_source("users.txt"), &users, &error)) throw std::runtime_error(error);
  std::string file;
  for (const auto& user : users) file += EncodeUserRecord(user);
  dir.Write("WORK/SFUSERS.DAT", file);
  dir.MakeDirectory("DISPLAY");
}

}  // namespace orvanta::testing
