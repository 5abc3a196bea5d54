// What a request for help or the version leaves alone on POSIX: the
// run's signals are neither caught nor ignored, as the platform made for a
// run would have them. The answer is caught in the middle of its write, on
// a pipe that the test has filled, and its signals read from /proc.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "run/command_line.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

// A pipe filled to the brim, so that a writer to it waits until it is read.
bool OpenFullPipe(int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  const int flags = ::fcntl(ends[1], F_GETFL);
  ::fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
  const std::string filler(4096, 'x');
  while (::write(ends[1], filler.data(), filler.size()) > 0) {
  }
  ::fcntl(ends[1], F_SETFL, flags);
  return errno == EAGAIN;
}

// The program started with `argument` and its standard output on `out`,
// every signal at its default, as a shell starts it.
pid_t Start(const std::string& program, const char* argument, int out) {
  std::string program_copy = program;
  char* argv[] = {program_copy.data(), const_cast<char*>(argument), nullptr};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigset_t none;
  sigemptyset(&none);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &default_action, nullptr);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  return pid;
}

// The field `name` ("SigCgt", "State") of /proc/<pid>/status, empty when
// the process has none (or has gone).
std::string StatusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", name.size() + 1));
  }
  return "";
}

// Waits until `pid` is the program (past its exec) and sleeps, as in its
// write to the full pipe; false after 20 seconds.
bool WaitsInItsWrite(pid_t pid, const std::string& program) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const std::string exe = "/proc/" + std::to_string(pid) + "/exe";
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    if (std::filesystem::equivalent(exe, program, error) && StatusField(pid, "State").rfind("S", 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  return text;
}

bool Has(const std::string& hex_mask, int signal) {
  return (std::stoull(hex_mask, nullptr, 16) >> (signal - 1)) & 1;
}

TEST(CommandLine, HelpAndVersionCatchAndIgnoreNoneOfTheRunsSignals) {
  if (ORVANTA_PROGRAM_IS_LAUNCHER) GTEST_SKIP() << "the emulator catches every signal itself";
  if (!std::filesystem::exists("/proc/self/status")) GTEST_SKIP() << "needs /proc";
  const std::string program = ProgramPath();
  for (const char* argument : {"--help", "--version"}) {
    int ends[2];
    ASSERT_TRUE(OpenFullPipe(ends));
    const pid_t pid = Start(program, argument, ends[1]);
    ::close(ends[1]);
    ASSERT_GT(pid, 0);
    const bool waits = WaitsInItsWrite(pid, program);
    const std::string caught = StatusField(pid, "SigCgt");
    const std::string ignored = StatusField(pid, "SigIgn");
    const std::string output = ReadToEnd(ends[0]);
    ::close(ends[0]);
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    ASSERT_TRUE(waits) << argument << ": never waited in its write";
    ASSERT_FALSE(caught.empty() || ignored.empty()) << argument;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
      EXPECT_FALSE(Has(caught, signal)) << argument << " catches " << SignalName(signal);
      EXPECT_FALSE(Has(ignored, signal)) << argument << " ignores " << SignalName(signal);
    }
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << argument;
    const std::string expected = std::string(argument) == "--help" ? UsageText() : VersionLine();
    EXPECT_TRUE(output.ends_with(expected)) << argument;
  }
}

}  // namespace
}  // namespace orvanta::testing
