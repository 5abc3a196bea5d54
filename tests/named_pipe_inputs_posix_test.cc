// A named pipe in place of an input holds a run in its open (no writer) or
// in its read (a writer that writes nothing): a stop signal or a keyboard
// break still ends the run, by the signal's own ending, as timeout(1)
// would send it, and without the KILL that timeout -k follows it with when
// it does not (137).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

struct PipedInput {
  const char* name;    // in the sample BBS
  const char* before;  // the console line written just before its open
  bool writer;         // a writer that never writes holds the run in its read
  const char* shown;   // the case's name
};

constexpr PipedInput kInputs[] = {
    {"KELVARO.CFG", "\xE2\x88\x9A  Reading Kelvaro.cfg..\n", false, "ConfigurationOpen"},
    {"KELVARO.CFG", "\xE2\x88\x9A  Reading Kelvaro.cfg..\n", true, "ConfigurationRead"},
    {"WORK/SFUSERS.DAT", "\xE2\x88\x9A  Checking WORK\\SFUSERS.DAT..\n", false, "UserFileOpen"},
    {"WORK/CALLERS.LOG", "\xE2\x88\x9A  Checking WORK\\CALLERS.LOG..\n", false, "CallersLogOpen"},
    {"WORK/CALLERS.LOG", "\xE2\x88\x9A  Checking WORK\\CALLERS.LOG..\n", true, "CallersLogRead"},
};

void PrintTo(const PipedInput& input, std::ostream* out) { *out << input.shown; }

struct Ending {
  int signal;
  int status;  // the run's ending
};

// A keyboard break ends with 255; a stop signal with 128 + its number, by
// the signal itself.
constexpr Ending kEndings[] = {{SIGTERM, 128 + SIGTERM}, {SIGINT, 255}, {SIGHUP, 128 + SIGHUP}, {SIGQUIT, 128 + SIGQUIT}};

// Holds the pipe at `path` open to write, writing nothing, from the moment
// the run opens it to read until the object goes.
class SilentWriter {
 public:
  explicit SilentWriter(const std::string& path)
      : thread_([this, path] {
          while (!done_) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd_ >= 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~SilentWriter() {
    done_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool Opened() const { return fd_ >= 0; }

 private:
  std::atomic<bool> done_ = false;
  std::atomic<int> fd_ = -1;
  std::thread thread_;
};

class NamedPipeInputs : public ::testing::TestWithParam<PipedInput> {};

TEST_P(NamedPipeInputs, ASignalEndsTheRunWhereItWaits) {
  if (!LacksPosixSignals().empty()) GTEST_SKIP() << "needs " << LacksPosixSignals();
  const PipedInput& input = GetParam();
  for (const Ending& ending : kEndings) {
    const std::string name = SignalName(ending.signal);
    TempDir dir;
    LayOutSample(dir);
    WritePreviousPair(dir);
    std::filesystem::remove(dir.path() + "/" + input.name);
    ASSERT_TRUE(MakeNamedPipe(dir.path() + "/" + input.name)) << name;
    std::optional<SilentWriter> silent;
    if (input.writer) silent.emplace(dir.path() + "/" + input.name);
    RunningProgram run(dir.path(), RunningProgram::Output::kPipe);
    const bool waits = WaitsInACall(run.Process());
    run.Signal(ending.signal);
    // KILL 10 seconds later, as timeout -k would, if the run did not end.
    std::atomic<bool> ended = false;
    std::thread watchdog([&] {
      for (int i = 0; i < 1000 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!ended) run.Kill();
    });
    const ProgramResult result = run.Wait();
    ended = true;
    watchdog.join();
    EXPECT_TRUE(waits) << name << ": the run never waited";
    if (input.writer) {
      EXPECT_TRUE(silent->Opened()) << name << ": the run never opened the pipe";
    }

    EXPECT_EQ(result.status, ending.status) << name << "\n" << result.output;
    EXPECT_NE(result.output.find(input.before), std::string::npos) << name << ": not ended by the run\n"
                                                                    << result.output;
    EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain) << name;
    EXPECT_EQ(dir.Read("DISPLAY/BULLET1.CLR"), kOldColour) << name;
    EXPECT_TRUE(DisplayLeftovers(dir).empty()) << name << ": " << DisplayLeftovers(dir).front();
  }
}

INSTANTIATE_TEST_SUITE_P(EachInput, NamedPipeInputs, ::testing::ValuesIn(kInputs),
                         [](const ::testing::TestParamInfo<PipedInput>& info) { return info.param.shown; });

// Whether process `pid` (a child) ends within `seconds`, left unreaped.
bool EndsWithin(std::intptr_t pid, int seconds) {
  for (int i = 0; i < seconds * 100; ++i) {
    siginfo_t ended{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A stop or a break ends the run even where its screen goes to a full pipe
// that nobody reads: no second signal comes to end the write of the final
// screen, whether the signal came while the run waited in an input's open
// or in that write itself. As timeout -k 10 would, the test kills a run
// that has not ended 10 seconds after the signal (137).
TEST(NamedPipeInputs, AStopEndsTheRunWhoseOutputNobodyReads) {
  if (!LacksPosixSignals().empty()) GTEST_SKIP() << "needs " << LacksPosixSignals();
  const struct {
    const char* piped;  // the input that is a named pipe with no writer, if any
    Ending ending;
    const char* waits;  // where the run waits
  } cases[] = {
      {"KELVARO.CFG", {SIGTERM, 128 + SIGTERM}, "in the configuration's open"},
      {"KELVARO.CFG", {SIGINT, 255}, "in the configuration's open, broken off"},
      {nullptr, {SIGTERM, 128 + SIGTERM}, "in the final screen's write"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LayOutSample(dir);
    if (c.piped != nullptr) {
      std::filesystem::remove(dir.path() + "/" + c.piped);
      ASSERT_TRUE(MakeNamedPipe(dir.path() + "/" + c.piped)) << c.waits;
    }
    RunningProgram run(dir.path(), RunningProgram::Output::kFullPipe);
    const bool waits = WaitsInACall(run.Process());
    run.Signal(c.ending.signal);
    const bool ended = EndsWithin(run.Process(), 10);
    if (!ended) run.Kill();
    const ProgramResult result = run.Wait();
    EXPECT_TRUE(waits) << c.waits << ": the run never waited";
    EXPECT_TRUE(ended) << c.waits << ": still waiting 10 seconds after the signal";
    EXPECT_EQ(result.status, c.ending.status) << c.waits;
  }
}

}  // namespace
}  // namespace orvanta::testing
