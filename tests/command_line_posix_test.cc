// What a request for help or the version leaves alone on POSIX: the
// run's signals are neither caught nor ignored, as the platform made for a
// run would have them. The answer is caught in the middle of its write, on
// a pipe filled before it began, and its signals read from /proc.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "run/command_line.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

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

bool Has(const std::string& hex_mask, int signal) {
  return (std::stoull(hex_mask, nullptr, 16) >> (signal - 1)) & 1;
}

TEST(CommandLine, HelpAndVersionCatchAndIgnoreNoneOfTheRunsSignals) {
  if (ORVANTA_PROGRAM_IS_LAUNCHER) GTEST_SKIP() << "the emulator catches every signal itself";
  if (!std::filesystem::exists("/proc/self/status")) GTEST_SKIP() << "needs /proc";
  const std::string program = ProgramPath();
  for (const char* argument : {"--help", "--version"}) {
    TempDir dir;
    RunningProgram run(dir.path(), RunningProgram::Output::kFullPipe, ProgramStart{{argument}, {}});
    const pid_t pid = static_cast<pid_t>(run.Process());
    ASSERT_GT(pid, 0);
    const bool waits = WaitsInItsWrite(pid, program);
    const std::string caught = StatusField(pid, "SigCgt");
    const std::string ignored = StatusField(pid, "SigIgn");
    const ProgramResult result = run.Wait();
    ASSERT_TRUE(waits) << argument << ": never waited in its write";
    ASSERT_FALSE(caught.empty() || ignored.empty()) << argument;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) {
      EXPECT_FALSE(Has(caught, signal)) << argument << " catches " << SignalName(signal);
      EXPECT_FALSE(Has(ignored, signal)) << argument << " ignores " << SignalName(signal);
    }
    EXPECT_TRUE(result.signal == 0 && result.status == 0) << argument;
    const std::string expected = std::string(argument) == "--help" ? UsageText() : VersionLine();
    EXPECT_TRUE(result.output.ends_with(expected)) << argument;
  }
}

}  // namespace
}  // namespace orvanta::testing
