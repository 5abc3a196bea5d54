#ifndef ORVANTA_TESTS_PROGRAM_RUNNER_H_
#define ORVANTA_TESTS_PROGRAM_RUNNER_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvanta::testing {

/// A fresh folder under the system's temporary folder, removed with
/// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// Writes `contents` to `relative`, making its folders.
  void Write(const std::string& relative, const std::string& contents) const;
  /// The contents of the file at `relative`; "" when there is none, and
  /// "(not a file)" for a folder or a named pipe, which is not opened.
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;
  void MakeDirectory(const std::string& relative) const;

 private:
  std::string path_;
};

struct ProgramResult {
  int status = -1;     // exit status, or 128 + signal
  int signal = 0;      // the signal that ended it, 0 none
  std::string output;  // standard output
  std::string error;   // standard error, where the run's start took it
};

/// Runs the built program in `dir` with no standard input, taking its
/// standard output and its standard error apart. `shell_prefix`
/// goes in front of the program in the shell command (e.g. "ulimit -f 1;");
/// `runner`, when given, is the command that starts it (see below).
ProgramResult RunProgram(const std::string& dir, const std::string& shell_prefix = "",
                         const std::string& runner = "");

/// Runs `command` in the system's shell and gives its standard output.
std::string Shell(const std::string& command);

/// How a RunningProgram is started, besides its folder and output.
struct ProgramStart {
  std::vector<std::string> arguments;
  /// POSIX signals it starts with ignored, as a shell starts a program in
  /// the background of a script (SIGINT, SIGQUIT) or under nohup (SIGHUP).
  std::vector<int> ignored_signals;
  /// The file that takes its standard error, made anew; none when empty.
  std::string error_file{};
};

/// The built program started in the background in `dir`, with no standard
/// input and its standard output a pipe or an 80x25 pseudo-terminal, for
/// tests that act on a run while it goes (signals, other runs, readers).
class RunningProgram {
 public:
  /// A pipe read to its end; a pseudo-terminal (POSIX); a pipe whose
  /// reader has gone before the run begins, so that nothing is read; a
  /// pipe filled to the brim before the run begins (POSIX), so that the
  /// run's first write waits until Wait reads, and is read after the fill.
  enum class Output { kPipe, kTerminal, kClosedPipe, kFullPipe };
  RunningProgram(const std::string& dir, Output output, const ProgramStart& start = {});
  ~RunningProgram();  // kills a run that was not waited for
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  /// Sends a POSIX signal (see LacksPosixSignals).
  void Signal(int signal) const;
  /// Ends the run at once, if it has not ended.
  void Kill() const;
  /// Reads its output to the end and waits for it to end.
  ProgramResult Wait();
  /// The run's own process id on POSIX (its handle on Windows), for a look
  /// at it from outside; -1 once it has been waited for.
  std::intptr_t Process() const { return process_.load(); }

 private:
  // The platform's own handles of the run and of its output's read end;
  // the run's is read by a test's stopping thread while Wait ends it.
  std::atomic<std::intptr_t> process_ = -1;
  std::intptr_t output_ = -1;
};

/// Why tests that stop a run with POSIX signals, on a named pipe, cannot
/// run here; empty where they can.
std::string LacksPosixSignals();
/// Why a file that a reader has open cannot be replaced by a rename here,
/// so that a test cannot read on while runs replace it; empty where it can.
std::string LacksReplaceWhileRead();
/// Why a test cannot put a POSIX shell command (a ulimit) before the
/// program; empty where it can.
std::string LacksPosixShell();

/// The stop requests that a POSIX run takes as signals (SIGTERM, SIGHUP,
/// SIGQUIT), and a signal's name; none where there are no such signals.
std::vector<int> StopSignals();
std::string SignalName(int signal);

/// Waits until process `pid` has slept in one system call for a fifth of a
/// second, as a run does only where it waits (an open or a read of a named
/// pipe); false after 30 seconds. Where /proc cannot tell, a second is
/// taken as enough; false where there are no named pipes.
bool WaitsInACall(std::intptr_t pid);
/// As FeedNamedPipe, in two parts: `first`, then, once the run has read
/// all of it, `drained` is called and `rest` written. False when the run
/// never opened the pipe or read all of `first`, or where there are no
/// named pipes.
bool FeedNamedPipeInTwo(const std::string& path, const std::string& first, const std::function<void()>& drained,
                        const std::string& rest);
/// Makes a named pipe at `path`; false where there are none.
bool MakeNamedPipe(const std::string& path);
/// Opens the named pipe at `path` to write once a run has opened it to
/// read (waiting up to 20 seconds), calls `opened`, writes `contents` and
/// closes it; what a run that has ended meanwhile does not take is
/// dropped. False when the run never opened it.
bool FeedNamedPipe(const std::string& path, const std::string& contents, const std::function<void()>& opened);

/// For tests of file permissions, which root does not obey: when the tests
/// run as root, a runner that starts the program as an ordinary user, with
/// everything in `dir` handed to that user; otherwise an empty runner.
/// Empty when it could be had, else why not: the tests run as root and
/// cannot drop to an ordinary user, or the platform has no POSIX modes.
std::string RunnerThatObeysPermissions(const TempDir& dir, std::string* runner);

/// Runs the program in `dir` as RunProgram does, with its folder `folder`
/// made one that the run may not write (see RunnerThatObeysPermissions),
/// and gives the folder its owner's write back after. `*skipped` is empty
/// when it ran, else why it could not.
ProgramResult RunWithFolderUnwritable(const TempDir& dir, const std::string& folder, std::string* skipped);

/// What ends each line of the final screen when the output is no
/// terminal: LF, or CR LF on Windows.
extern const char kScreenLineEnd[];
/// What ends each line on standard error: the same.
extern const char kErrorLineEnd[];

/// The system's own words for a failure, as the program writes them on
/// standard error: strerror of `posix_errno` on POSIX, FormatMessage of
/// `win32_error` on Windows.
std::string SystemMessage(int posix_errno, int win32_error);
/// A path of the configuration as the system names the file on standard
/// error: with slashes on POSIX, as it stands on Windows.
std::string AsFound(std::string dos_path);

/// The program under test: the one this build made or, on POSIX, the one
/// that ORVANTA_TEST_PROGRAM names when it is set (a native program, such as
/// the package build's, so that the same runs check the program as
/// shipped). And the source tree.
std::string ProgramPath();
std::string SourceDir();

/// `output` with the number of the "Memory left" line, which differs from
/// run to run, turned into "N"; a counter further on that row stays at its
/// column.
std::string MaskFreeMemory(std::string output);

/// Whatever is in the DISPLAY folder of `dir` besides the bulletin pair
/// BULLET1.BBS and .CLR and its lock file, which stays, empty.
std::vector<std::string> DisplayLeftovers(const TempDir& dir);

/// The sample BBS of examples/sample laid out in `dir`, its user file made
/// from the readable source.
void LayOutSample(const TempDir& dir);

/// The bulletin pair of a run before, plain and coloured, which a run that
/// fails must leave as it was.
extern const char kOldPlain[];
extern const char kOldColour[];
/// Writes that pair into `dir`'s DISPLAY folder.
void WritePreviousPair(const TempDir& dir);

}  // namespace orvanta::testing

#endif  // ORVANTA_TESTS_PROGRAM_RUNNER_H_
