// Running the built program on POSIX: through the shell, in the background
// with a pipe or a pseudo-terminal, and as an ordinary user where the tests
// run as root.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "tests/program_runner.h"

namespace orvanta::testing {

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
  else if (WIFSIGNALED(raw)) result.status = 128 + (result.signal = WTERMSIG(raw));
  return result;
}

namespace {

// The pseudo-terminal's two ends, the terminal 80x25 so that the run draws
// its screen live.
bool OpenTerminal(int* master, int* slave) {
  *master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*master < 0 || ::grantpt(*master) != 0 || ::unlockpt(*master) != 0) return false;
  char name[PATH_MAX];
  if (::ptsname_r(*master, name, sizeof name) != 0) return false;
  *slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*slave < 0) return false;
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  return ::ioctl(*slave, TIOCSWINSZ, &size) == 0;
}

}  // namespace

RunningProgram::RunningProgram(const std::string& dir, Output output) {
  int ends[2] = {-1, -1};
  const bool opened = output == Output::kTerminal ? OpenTerminal(&ends[0], &ends[1]) : ::pipe2(ends, O_CLOEXEC) == 0;
  if (!opened) throw std::runtime_error("no pipe or terminal for the run");
  // Everything the child needs is made before the fork: it may only make
  // async-signal-safe calls until it is the program.
  const std::string program = ProgramPath();
  const rlimit no_core{0, 0};
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave a core behind
    if (::chdir(dir.c_str()) == 0) ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[1]);
  output_ = ends[0];
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) ::close(output_);
}

void RunningProgram::Signal(int signal) const { ::kill(pid_, signal); }

ProgramResult RunningProgram::Wait() {
  ProgramResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // the end of a pipe; a terminal whose last user has gone gives EIO
    }
  }
  int raw = 0;
  if (::waitpid(pid_, &raw, 0) == pid_) {
    if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw)) result.status = 128 + (result.signal = WTERMSIG(raw));
  }
  pid_ = -1;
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

}  // namespace orvanta::testing
