// Running the built program on POSIX: through the shell, in the background
// with a pipe or a pseudo-terminal, and as an ordinary user where the tests
// run as root.
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/program_runner.h"

namespace orvanta::testing {

const char kScreenLineEnd[] = "\n";
const char kErrorLineEnd[] = "\n";

// In the language of the environment's locale, as the program gives them.
std::string SystemMessage(int posix_errno, int) {
  static const locale_t locale = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  return locale != static_cast<locale_t>(0) ? ::strerror_l(posix_errno, locale) : ::strerror(posix_errno);
}

std::string AsFound(std::string dos_path) {
  std::replace(dos_path.begin(), dos_path.end(), '\\', '/');
  return dos_path;
}

std::string ProgramPath() {
  const char* other = std::getenv("ORVANTA_TEST_PROGRAM");
  return other != nullptr && *other != '\0' ? other : ORVANTA_BINARY;
}
std::string SourceDir() { return ORVANTA_SOURCE_DIR; }

ProgramResult RunProgram(const std::string& dir, const std::string& shell_prefix, const std::string& runner) {
  const TempDir errors;
  const std::string error_file = errors.path() + "/stderr";
  const std::string command = "cd '" + dir + "' && " + shell_prefix + " exec " + runner + " '" + ProgramPath() +
                              "' </dev/null 2>'" + error_file + "'";
  ProgramResult result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  const int raw = ::pclose(pipe);
  if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) result.status = 128 + (result.signal = WTERMSIG(raw));
  if (errors.Exists("stderr")) result.error = errors.Read("stderr");
  return result;
}

namespace {

// A pipe filled to the brim, so that a writer to it waits until it is read.
bool FillPipe(int write_end) {
  const int flags = ::fcntl(write_end, F_GETFL);
  ::fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (::write(write_end, filler.data(), filler.size()) > 0) {
  }
  const bool full = errno == EAGAIN;
  ::fcntl(write_end, F_SETFL, flags);
  return full;
}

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

RunningProgram::RunningProgram(const std::string& dir, Output output, const ProgramStart& start) {
  int ends[2] = {-1, -1};
  const bool opened = output == Output::kTerminal ? OpenTerminal(&ends[0], &ends[1]) : ::pipe2(ends, O_CLOEXEC) == 0;
  if (!opened) throw std::runtime_error("no pipe or terminal for the run");
  if (output == Output::kFullPipe && !FillPipe(ends[1])) {
    ::close(ends[0]);
    ::close(ends[1]);
    throw std::runtime_error("the run's pipe could not be filled");
  }
  if (output == Output::kClosedPipe) {
    ::close(ends[0]);
    ends[0] = -1;
  }
  // Everything the child needs is made before the fork: it may only make
  // async-signal-safe calls until it is the program.
  const std::string program = ProgramPath();
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  struct sigaction ignore_action {};
  ignore_action.sa_handler = SIG_IGN;
  const rlimit no_core{0, 0};
  const int error_fd = start.error_file.empty()
                           ? -1
                           : ::open(start.error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Every signal at its default and none blocked, as a shell starts it,
  // whatever the test runner has set for itself.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigset_t none;
  sigemptyset(&none);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
    for (const int signal : start.ignored_signals) ::sigaction(signal, &ignore_action, nullptr);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(ends[1], STDOUT_FILENO);
    ::dup2(error_fd >= 0 ? error_fd : null, STDERR_FILENO);
    ::setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave a core behind
    if (::chdir(dir.c_str()) == 0) ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  if (error_fd >= 0) ::close(error_fd);
  process_ = pid;
  output_ = ends[0];
  if (pid < 0) throw std::runtime_error("fork failed");
}

RunningProgram::~RunningProgram() {
  if (const std::intptr_t process = process_.load(); process > 0) {
    ::kill(static_cast<pid_t>(process), SIGKILL);
    ::waitpid(static_cast<pid_t>(process), nullptr, 0);
  }
  if (output_ >= 0) ::close(static_cast<int>(output_));
}

void RunningProgram::Signal(int signal) const {
  // Once the run is waited for, its number may be anyone's (and -1 is
  // everyone's), so a late signal goes nowhere.
  if (const std::intptr_t process = process_.load(); process > 0) ::kill(static_cast<pid_t>(process), signal);
}

void RunningProgram::Kill() const { Signal(SIGKILL); }

ProgramResult RunningProgram::Wait() {
  ProgramResult result;
  char buffer[4096];
  while (output_ >= 0) {
    const ssize_t n = ::read(static_cast<int>(output_), buffer, sizeof buffer);
    if (n > 0) {
      result.output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;  // the end of a pipe; a terminal whose last user has gone gives EIO
    }
  }
  const pid_t pid = static_cast<pid_t>(process_.load());
  // Waited for without reaping it first, so that no signal can reach
  // another process given its number in between.
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  process_ = -1;
  int raw = 0;
  if (::waitpid(pid, &raw, 0) == pid) {
    if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw)) result.status = 128 + (result.signal = WTERMSIG(raw));
  }
  return result;
}

std::string LacksPosixSignals() { return ""; }
std::string LacksPosixShell() { return ""; }
std::string LacksReplaceWhileRead() { return ""; }

std::vector<int> StopSignals() { return {SIGTERM, SIGHUP, SIGQUIT}; }
std::string SignalName(int signal) { return ::strsignal(signal); }

bool MakeNamedPipe(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

namespace {

// The pipe at `path` opened to write once the program has opened it to
// read (a writer can open it only then), waiting up to 20 seconds; -1 when
// it never did. The writes then wait while the pipe is full.
int OpenPipeWriter(const std::string& path) {
  int writer = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (writer < 0 && std::chrono::steady_clock::now() < deadline) {
    writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (writer >= 0) ::fcntl(writer, F_SETFL, ::fcntl(writer, F_GETFL) & ~O_NONBLOCK);
  return writer;
}

// False when the reader has gone before it took all, as a run that a
// signal ends in its read does: the write then fails with EPIPE, and the
// SIGPIPE it raises, held off for the while, is taken here rather than
// ending the test.
bool WriteAll(int fd, const std::string& contents) {
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  bool written = true;
  for (std::size_t done = 0; written && done < contents.size();) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const timespec now{};
      if (errno == EPIPE) ::sigtimedwait(&pipe_signal, nullptr, &now);
      written = false;
    }
    done += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return written;
}

std::string ReadProcFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool FeedNamedPipe(const std::string& path, const std::string& contents, const std::function<void()>& opened) {
  const int writer = OpenPipeWriter(path);
  if (writer < 0) return false;
  opened();
  // A run that `opened` has ended may not take it all.
  WriteAll(writer, contents);
  ::close(writer);
  return true;
}

bool WaitsInACall(std::intptr_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  if (ReadProcFile(proc + "/syscall").empty()) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return true;
  }
  const auto sleeping = [&] {
    const std::string stat = ReadProcFile(proc + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && stat.compare(name_end, 4, ") S ") == 0;
  };
  std::string call;
  int same = 0;
  for (int tries = 0; tries < 30 * 50; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string now = ReadProcFile(proc + "/syscall");
    same = sleeping() && !now.empty() && now == call ? same + 1 : 0;
    call = now;
    if (same == 10) return true;
  }
  return false;
}

bool FeedNamedPipeInTwo(const std::string& path, const std::string& first, const std::function<void()>& drained,
                        const std::string& rest) {
  const int writer = OpenPipeWriter(path);
  if (writer < 0) return false;
  bool written = WriteAll(writer, first);
  // The bytes still in the pipe, until the reader has taken them all.
  int unread = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (written && ::ioctl(writer, FIONREAD, &unread) == 0 && unread > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  written = written && unread == 0;
  if (written) drained();
  // A run that `drained` has ended may not take the rest.
  if (written) WriteAll(writer, rest);
  ::close(writer);
  return written;
}

std::string RunnerThatObeysPermissions(const TempDir& dir, std::string* runner) {
  runner->clear();
  if (::geteuid() != 0) return "";
  const std::string no_user = "running as root, with no way to drop to an ordinary user";
  // setpriv (util-linux) drops to the unprivileged "nobody" for the one run.
  if (std::system("command -v setpriv >/dev/null 2>&1") != 0) return no_user;
  // The folder and all in it become that user's, so that the test's own
  // permissions (a read-only file or folder) are what the program meets.
  const auto own = [](const std::filesystem::path& path) { return ::lchown(path.c_str(), 65534, 65534) == 0; };
  if (!own(dir.path())) return no_user;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!own(entry.path())) return no_user;
  }
  const std::string drop = "setpriv --reuid=65534 --regid=65534 --clear-groups";
  // setpriv finds the program with root's rights, but a launcher script is
  // read by the shell, and the program by the emulator, as that user, who may
  // not reach the build folder; so the launcher does the drop itself.
  *runner = ORVANTA_PROGRAM_IS_LAUNCHER ? "env ORVANTA_RUN_AS='" + drop + "'" : drop;
  return "";
}

}  // namespace orvanta::testing
