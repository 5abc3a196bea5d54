// The Linux program needs nothing of the system it runs on: started in an
// otherwise empty root (a chroot holding only the program and the sample
// BBS: no C library, no /dev, no /etc, no /proc), it writes the same
// bulletin and shows the same screen as anywhere else.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/golden_file.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

// The status of a child that could not enter the root; its reason is on
// its standard output.
constexpr int kNoRoot = 125;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the ELF file at `path` names a program interpreter, that is,
// needs the dynamic loader and shared libraries of the system.
bool NeedsInterpreter(const std::string& path) {
  const std::string elf = ReadFile(path);
  if (elf.size() < 52 || elf.compare(0, 4, "\x7F" "ELF") != 0 || elf[5] != 1) return true;  // little-endian only
  const bool wide = elf[4] == 2;
  auto field = [&elf](std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size && at + i < elf.size(); ++i) {
      value |= std::uint64_t{static_cast<unsigned char>(elf[at + i])} << (8 * i);
    }
    return value;
  };
  const std::uint64_t table = wide ? field(32, 8) : field(28, 4);
  const std::uint64_t entry_size = field(wide ? 54 : 42, 2);
  const std::uint64_t entries = field(wide ? 56 : 44, 2);
  constexpr std::uint64_t kInterpreter = 3;  // PT_INTERP
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (field(table + i * entry_size, 4) == kInterpreter) return true;
  }
  return false;
}

void CopyProgram(const std::string& from, const fs::path& to) {
  fs::copy_file(from, to);
  fs::permissions(to, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

// Runs `argv` (paths inside the root) with `root` as its root and its
// working folder, no standard input and its standard output read here.
ProgramResult RunInRoot(const std::string& root, const std::vector<std::string>& argv) {
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (::chroot(root.c_str()) != 0 || ::chdir("/") != 0) {
      const std::string why = std::string("chroot: ") + std::strerror(errno);
      [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, why.data(), why.size());
      ::_exit(kNoRoot);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const char* const no_environment[] = {nullptr};
    ::execve(args[0], args.data(), const_cast<char* const*>(no_environment));
    ::_exit(127);
  }
  ::close(ends[1]);
  ::close(null);
  ProgramResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(ends[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ends[0]);
  int raw = 0;
  if (pid > 0 && ::waitpid(pid, &raw, 0) == pid) {
    if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw)) result.status = 128 + (result.signal = WTERMSIG(raw));
  }
  return result;
}

// The sample's plain bulletin as the checked-in one, the time of the run
// in its last line taken from `written` once that line has the right form.
std::string ExpectedSampleBulletin(const std::string& written) {
  std::string expected = ReadGolden(TestdataFile("sample.BBS"));
  const std::string stamp_line = "Statistics updated at ";
  const auto expected_at = expected.rfind(stamp_line);
  const auto written_at = written.rfind(stamp_line);
  if (expected_at == std::string::npos || written_at == std::string::npos) return expected;
  const std::string stamp = written.substr(written_at);
  // "HH:MM:SS on MM-DD-YYYY.\r\n"
  const std::string form = "00:00:00 on 00-00-0000.\r\n";
  const std::string digits = stamp.substr(stamp_line.size());
  if (digits.size() != form.size()) return expected;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if ((form[i] == '0') != (digits[i] >= '0' && digits[i] <= '9')) return expected;
    if (form[i] != '0' && form[i] != digits[i]) return expected;
  }
  return expected.substr(0, expected_at) + stamp;
}

// The colour bulletin with its escape sequences taken out.
std::string WithoutSequences(const std::string& colour) {
  std::string text;
  for (std::size_t i = 0; i < colour.size(); ++i) {
    if (colour[i] == '\x1B' && i + 1 < colour.size() && colour[i + 1] == '[') {
      i += 2;
      while (i < colour.size() && !(colour[i] >= '@' && colour[i] <= '~')) ++i;
      continue;
    }
    text += colour[i];
  }
  return text;
}

TEST(EmptyRoot, TheSampleRunsWithNothingOfTheSystem) {
#if !ORVANTA_PROGRAM_IS_STATIC
  GTEST_SKIP() << "this build links the program with shared libraries (sanitizers), which an empty root lacks";
#endif
  if (::geteuid() != 0) GTEST_SKIP() << "chroot needs root, and the tests run as user " << ::geteuid();

  TempDir root;
  LayOutSample(root);
  std::vector<std::string> argv = {"/orvanta"};
#if ORVANTA_PROGRAM_IS_LAUNCHER
  // The emulator goes in with the program; a static program needs no
  // libraries beside it.
  const std::string emulator = ORVANTA_EMULATOR;
  if (emulator.empty() || NeedsInterpreter(emulator)) {
    GTEST_SKIP() << "no emulator that runs in an empty root (a static qemu-user): '" << emulator << "'";
  }
  CopyProgram(emulator, fs::path(root.path()) / "emulator");
  argv.insert(argv.begin(), "/emulator");
  const std::string program = ORVANTA_PROGRAM_FILE;
#else
  const std::string program = ProgramPath();
#endif
  ASSERT_FALSE(NeedsInterpreter(program)) << program << " needs the system's dynamic loader";
  CopyProgram(program, fs::path(root.path()) / "orvanta");

  const ProgramResult result = RunInRoot(root.path(), argv);
  if (result.status == kNoRoot && result.output.rfind("chroot: ", 0) == 0) GTEST_SKIP() << result.output;
  ASSERT_EQ(result.status, 0) << result.output;

  // The same screen as a run on the system, the free memory aside.
  TempDir elsewhere;
  LayOutSample(elsewhere);
  const ProgramResult usual = RunProgram(elsewhere.path());
  EXPECT_EQ(MaskFreeMemory(result.output), MaskFreeMemory(usual.output));
  EXPECT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << result.output;

  const std::string plain = root.Read("DISPLAY/BULLET1.BBS");
  EXPECT_TRUE(plain == ExpectedSampleBulletin(plain)) << "the bulletin differs from the checked-in sample:\n"
                                                      << plain;
  EXPECT_TRUE(WithoutSequences(root.Read("DISPLAY/BULLET1.CLR")) == plain)
      << "the colour bulletin's text differs from the plain one";
  EXPECT_TRUE(DisplayLeftovers(root).empty()) << DisplayLeftovers(root).front();
}

}  // namespace
}  // namespace orvanta::testing
