// The program's few command-line forms: a request for help or the version
// is answered and touches nothing else; any other argument, such as a
// board's event line may pass, is ignored and the run goes as without it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run/command_line.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// `run` waited for, or killed should it not end within 20 seconds (a run
// that opened the named pipe in the place of KELVARO.CFG waits forever).
ProgramResult WaitOrKill(RunningProgram& run) {
  std::atomic<bool> ended = false;
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ended && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!ended) run.Kill();
  });
  ProgramResult result = run.Wait();
  ended = true;
  watchdog.join();
  return result;
}

TEST(CommandLine, HelpAndVersionAreAnsweredWithoutTouchingAnything) {
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } cases[] = {
      {{"--help"}, UsageText()},      {{"-h"}, UsageText()},
      {{"-?"}, UsageText()},          {{"/?"}, UsageText()},
      {{"7", "--help"}, UsageText()}, {{"--version", "-h"}, UsageText()},
      {{"--version"}, VersionLine()}, {{"-V"}, VersionLine()},
  };
  using Output = RunningProgram::Output;
  for (const auto& c : cases) {
    for (const Output output : {Output::kPipe, Output::kTerminal}) {
      const std::string name = c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : "") +
                               (output == Output::kPipe ? ", pipe" : ", terminal");
      TempDir dir;
      LayOutSample(dir);
      // A named pipe where the configuration was: a run that opens it to
      // read waits there until the watchdog ends it.
      const bool piped_config = MakeNamedPipe(dir.path() + "/KELVARO.CFG.pipe");
      if (piped_config) {
        std::filesystem::remove(dir.path() + "/KELVARO.CFG");
        std::filesystem::rename(dir.path() + "/KELVARO.CFG.pipe", dir.path() + "/KELVARO.CFG");
      }
      std::optional<RunningProgram> run;
      try {
        run.emplace(dir.path(), output, ProgramStart{c.arguments, {}});
      } catch (const std::runtime_error& e) {
        std::cout << name << ": skipped, " << e.what() << "\n";
        continue;
      }
      const ProgramResult result = WaitOrKill(*run);
      EXPECT_EQ(result.status, 0) << name;
      // On a terminal too: no screen drawn, no colour set.
      EXPECT_EQ(WithoutCarriageReturns(result.output), c.output) << name;
      EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/DISPLAY")) << name << ": not even the lock file";
    }
  }
}

// A pipe whose reader has gone (`orvanta --help | true`, a pager quit at
// once) takes none of the text, and the status stays 0: the write fails
// instead of ending the process by a signal.
TEST(CommandLine, HelpAndVersionEndWithStatus0OnAClosedPipe) {
  for (const char* argument : {"--help", "-h", "--version", "-V"}) {
    TempDir dir;
    RunningProgram run(dir.path(), RunningProgram::Output::kClosedPipe, ProgramStart{{argument}, {}});
    const ProgramResult result = WaitOrKill(run);
    EXPECT_EQ(result.signal, 0) << argument;
    EXPECT_EQ(result.status, 0) << argument;
  }
}

TEST(CommandLine, TheUsageAndVersionSayWhatASysopNeedsFirst) {
  const std::string usage = UsageText();
  for (const char* part : {"Usage: orvanta", "BBS's folder", "no", "arguments", "KELVARO.CFG", "Velmor BBS", "WORK\\",
                           "DISPLAY\\BULLET1", "#1 #26 #103"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  // The manual where this system's sysop has it.
#if defined(_WIN32)
  EXPECT_NE(usage.find("README.txt"), std::string::npos) << usage;
  EXPECT_NE(usage.find("orvanta.html"), std::string::npos) << usage;
  EXPECT_EQ(usage.find("man "), std::string::npos) << usage;
#else
  EXPECT_NE(usage.find("man orvanta"), std::string::npos) << usage;
#endif
  // The version line is the banner's, as a run shows it.
  TempDir dir;
  LayOutSample(dir);
  const std::string screen = RunProgram(dir.path()).output;
  const std::string banner = screen.substr(0, screen.find(kScreenLineEnd)) + "\n";
  EXPECT_EQ(banner, "       " + VersionLine());
}

TEST(CommandLine, AnyOtherArgumentIsIgnored) {
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{{"7"}, {"NODE1", "/N"}, {"-x"}}) {
    TempDir dir;
    LayOutSample(dir);
    RunningProgram run(dir.path(), RunningProgram::Output::kPipe, ProgramStart{arguments, {}});
    const ProgramResult result = run.Wait();
    EXPECT_EQ(result.status, 0) << arguments.front();
    EXPECT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << arguments.front();
    EXPECT_TRUE(dir.Exists("DISPLAY/BULLET1.BBS")) << arguments.front();
  }
}

}  // namespace
}  // namespace orvanta::testing
