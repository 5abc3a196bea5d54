// orvanta-bench-run: times whole runs of the program on benchmark BBSes
// (see orvanta-bench-bbs) against grep and wc on the same callers log, in
// the same run, and reports the program's peak memory and what the live
// screen on an 80x25 terminal costs. With --before, an earlier build of
// the program is timed in the same rounds, so that the ratios before and
// after a change come from one invocation.
//
//   orvanta-bench-run ORVANTA BBS_DIR... [--bigger BBS_DIR] [--before ORVANTA] [--rounds N]
//
// Each figure is the best of N rounds (default 7), taken in turn so that
// the machine's load falls on all of them alike; the best is what a run
// costs when nothing else gets in its way, and the medians are shown too.
//
// The live screen is timed on the terminal a sysop watches: one 80x25
// pseudo-terminal kept open for the whole benchmark, as a terminal
// emulator keeps its own, and read all along by a process of its own that
// runs off the processors the benchmark was given (a terminal emulator is
// not under the run's taskset). A pseudo-terminal made and closed for each
// run, as this benchmark once timed the screen, is timed too, for the
// program and for `true`: making and closing one costs a run up to a few
// milliseconds on a busy machine, which no sysop's run pays.
#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Timing {
  double Seconds = 0;
  double CpuSeconds = 0;  // user and system, which a busy machine's waits leave out
  long PeakKilobytes = 0;
  int Status = -1;
};

[[noreturn]] void Exec(const std::string& dir, const std::vector<std::string>& argv) {
  if (::chdir(dir.c_str()) != 0) std::_Exit(126);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  std::_Exit(127);
}

Timing Finish(pid_t pid, std::chrono::steady_clock::time_point start) {
  Timing t;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  t.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.PeakKilobytes = usage.ru_maxrss;
  const auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  t.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  t.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return t;
}

// Runs `argv` in `dir` with its output read through a pipe (not a
// terminal). A pipe, not /dev/null: grep stops at its first match when it
// sees its output go nowhere.
Timing RunQuiet(const std::string& dir, const std::vector<std::string>& argv, std::string* output = nullptr) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    Exec(dir, argv);
  }
  ::close(pipe_ends[1]);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
    if (n > 0) {
      if (output != nullptr) output->append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(pipe_ends[0]);
  return Finish(pid, start);
}

// The pause before each run of a round, the same before every one: what
// the run before leaves to the kernel (a terminal made for it to tear
// down, its files to flush) would slow the next one otherwise.
constexpr auto kSettle = std::chrono::milliseconds(10);

// A terminal that can place the cursor, however the benchmark is started.
void SetTerminalType() { ::setenv("TERM", "xterm", 1); }

// The terminal the live screen is drawn on, open for the whole benchmark.
// Its reader drains it as a terminal emulator does; it ends once every
// end of the terminal but its own has closed.
class Terminal {
 public:
  bool Open() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    if (::openpty(&master, &slave_, nullptr, nullptr, &size) != 0) return false;
    // Only the runs on the terminal get it, as their standard files.
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    reader_ = ::fork();
    if (reader_ == 0) {
      ::close(slave_);
      PlaceOffOurProcessors();
      Drain(master);
    }
    ::close(master);
    return reader_ > 0;
  }
  ~Terminal() {
    if (slave_ >= 0) ::close(slave_);
    if (reader_ > 0) ::waitpid(reader_, nullptr, 0);
  }
  int Slave() const { return slave_; }

 private:
  // On the machine's other processors, where it has any.
  static void PlaceOffOurProcessors() {
    cpu_set_t ours, others;
    CPU_ZERO(&others);
    if (::sched_getaffinity(0, sizeof ours, &ours) != 0) return;
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    for (int cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu) {
      if (!CPU_ISSET(cpu, &ours)) CPU_SET(cpu, &others);
    }
    if (CPU_COUNT(&others) > 0) ::sched_setaffinity(0, sizeof others, &others);
  }
  [[noreturn]] static void Drain(int master) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      std::_Exit(0);  // EIO: the benchmark has gone
    }
  }

  int slave_ = -1;
  pid_t reader_ = -1;
};

// Runs `argv` in `dir` with the terminal as its standard input, output and
// error, as a shell in that terminal starts it.
Timing RunOnTerminal(const std::string& dir, const std::vector<std::string>& argv, const Terminal& terminal) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(terminal.Slave(), fd);
    SetTerminalType();
    Exec(dir, argv);
  }
  return Finish(pid, start);
}

// Runs `argv` in `dir` on a pseudo-terminal of 80x25 of its own, made for
// the run and read here until the run has gone.
Timing RunOnNewTerminal(const std::string& dir, const std::vector<std::string>& argv) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    SetTerminalType();
    Exec(dir, argv);
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    break;  // EIO once the program has gone
  }
  Timing t = Finish(pid, start);
  ::close(master);
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double Best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

long FileSize(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

// The targets: the whole run within the time of grep and four times that
// of wc, the live screen adding under 3%, and peak memory under 8 MB.
constexpr double kGrepTarget = 1.0;
constexpr double kWcTarget = 4.0;
constexpr double kLiveTarget = 3.0;
constexpr double kPeakTarget = 8.0;

struct Times {
  // In a pipe, on the sysop's terminal, and on a terminal made for the run.
  std::vector<double> Quiet, Live, NewLive, QuietCpu;
  long PeakKilobytes = 0;
};

// One program's round on one BBS, the `round`-th; the status of a run that
// did not end with 0 (a run that fails quickly would look fast), else 0.
// The three ways take turns at going first: the first run of a round
// meets what the runs before it left behind.
int TimeRound(const std::string& dir, const std::vector<std::string>& program, const Terminal& terminal, int round,
              Times* times) {
  Timing quiet, live, new_live;
  for (int k = 0; k < 3; ++k) {
    std::this_thread::sleep_for(kSettle);
    switch ((round + k) % 3) {
      case 0:
        quiet = RunQuiet(dir, program);
        break;
      case 1:
        live = RunOnTerminal(dir, program, terminal);
        break;
      default:
        new_live = RunOnNewTerminal(dir, program);
        break;
    }
  }
  times->Quiet.push_back(quiet.Seconds);
  times->QuietCpu.push_back(quiet.CpuSeconds);
  times->Live.push_back(live.Seconds);
  times->NewLive.push_back(new_live.Seconds);
  times->PeakKilobytes = std::max({times->PeakKilobytes, quiet.PeakKilobytes, live.PeakKilobytes});
  for (const Timing& t : {quiet, live, new_live}) {
    if (t.Status != 0) return t.Status;
  }
  return 0;
}

// What a terminal costs against a pipe, in percent of `quiet`.
double Over(double terminal, double quiet) { return (terminal - quiet) / quiet * 100.0; }

// "name" and what the figure is, as a row's label.
std::string Label(const char* name, const char* what) { return std::string(name) + what; }

// What the program is held against: grep's and wc's times, best and
// median, and grep's processor time.
struct Reference {
  double Grep = 0, Wc = 0, GrepMedian = 0, WcMedian = 0, GrepCpu = 0;
};

void Report(const char* name, const Times& t, const Reference& reference) {
  const double grep = reference.Grep, wc = reference.Wc, grep_median = reference.GrepMedian;
  const double wc_median = reference.WcMedian;
  const double run = Best(t.Quiet), live = Best(t.Live);
  // Judged by the medians: a terminal's cost is in the waits that the
  // best round of each may both have missed.
  const double live_cost = Over(Median(t.Live), Median(t.Quiet));
  const double peak_mb = static_cast<double>(t.PeakKilobytes) / 1024.0;
  std::printf("  %-22s: %8.4f s  (%.4f)\n", Label(name, ", no terminal").c_str(), run, Median(t.Quiet));
  std::printf("  %-22s: %8.2fx   (%.2fx; target at most %.1fx: %s)\n", Label(name, " / grep").c_str(), run / grep,
              Median(t.Quiet) / grep_median, kGrepTarget, Verdict(run / grep <= kGrepTarget));
  std::printf("  %-22s: %8.2fx   (%.2fx; target at most %.0fx: %s)\n", Label(name, " / wc -l").c_str(), run / wc,
              Median(t.Quiet) / wc_median, kWcTarget, Verdict(run / wc <= kWcTarget));
  std::printf("  %-22s: %8.4f s  (%.4f); %.2fx grep's\n", Label(name, ", processor").c_str(), Best(t.QuietCpu),
              Median(t.QuietCpu), Best(t.QuietCpu) / reference.GrepCpu);
  std::printf("  %-22s: %8.4f s  (%.4f); %+.1f%% (%+.1f%%), target under %.0f%%: %s\n",
              Label(name, ", 80x25 pty").c_str(), live, Median(t.Live), Over(live, run), live_cost, kLiveTarget,
              Verdict(live_cost < kLiveTarget));
  std::printf("  %-22s: %8.4f s  (%.4f); %+.1f%% (%+.1f%%)\n", Label(name, ", new pty").c_str(), Best(t.NewLive),
              Median(t.NewLive), Over(Best(t.NewLive), run), Over(Median(t.NewLive), Median(t.Quiet)));
  std::printf("  %-22s: %8.2f MB  (target under %.0f MB: %s)\n", Label(name, ", peak memory").c_str(), peak_mb,
              kPeakTarget, Verdict(peak_mb < kPeakTarget));
}

bool Resolve(const std::string& path, std::string* resolved) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) {
    std::fprintf(stderr, "orvanta-bench-run: no program at %s\n", path.c_str());
    return false;
  }
  *resolved = buffer;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::string bigger, before;
  int rounds = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--bigger") == 0 && i + 1 < argc) {
      bigger = argv[++i];
    } else if (std::strcmp(argv[i], "--before") == 0 && i + 1 < argc) {
      before = argv[++i];
    } else {
      positional.emplace_back(argv[i]);
    }
  }
  if (positional.size() < 2) {
    std::fprintf(stderr,
                 "usage: orvanta-bench-run ORVANTA BBS_DIR... [--bigger BBS_DIR] [--before ORVANTA] [--rounds N]\n");
    return 2;
  }
  std::string program;
  if (!Resolve(positional[0], &program) || (!before.empty() && !Resolve(before, &before))) return 2;
  const std::vector<std::string> after_run = {program};
  const std::vector<std::string> before_run = {before};
  const std::vector<std::string> grep = {"grep", "-c", "called at", "WORK/CALLERS.LOG"};
  const std::vector<std::string> wc = {"wc", "-l", "WORK/CALLERS.LOG"};
  const std::vector<std::string> nothing = {"true"};
  Terminal terminal;
  if (!terminal.Open()) {
    std::fprintf(stderr, "orvanta-bench-run: no pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }

  for (std::size_t d = 1; d < positional.size(); ++d) {
    const std::string& dir = positional[d];
    // Once each first, so that every timed round finds the files cached.
    for (const auto* command : {&after_run, &before_run, &grep, &wc}) {
      if (command == &before_run && before.empty()) continue;
      if (const Timing t = RunQuiet(dir, *command); t.Status != 0) {
        std::fprintf(stderr, "orvanta-bench-run: %s ended with status %d in %s\n", (*command)[0].c_str(), t.Status,
                     dir.c_str());
        return 1;
      }
    }
    Times after_times, before_times, nothing_times;
    std::vector<double> grep_times, wc_times, grep_cpu;
    for (int r = 0; r < rounds; ++r) {
      for (const auto& [run, times] : {std::pair{&after_run, &after_times}, std::pair{&before_run, &before_times}}) {
        if (run == &before_run && before.empty()) continue;
        if (const int status = TimeRound(dir, *run, terminal, r, times); status != 0) {
          std::fprintf(stderr, "orvanta-bench-run: %s ended with status %d in %s\n", (*run)[0].c_str(), status,
                       dir.c_str());
          return 1;
        }
      }
      const Timing grep_run = RunQuiet(dir, grep);
      grep_times.push_back(grep_run.Seconds);
      grep_cpu.push_back(grep_run.CpuSeconds);
      wc_times.push_back(RunQuiet(dir, wc).Seconds);
      TimeRound(dir, nothing, terminal, r, &nothing_times);
    }
    const double t_grep = Best(grep_times), t_wc = Best(wc_times);
    std::printf("%s: callers log %.1f MB, user file %ld records; best of %d rounds (median in brackets)\n",
                dir.c_str(), static_cast<double>(FileSize(dir + "/WORK/CALLERS.LOG")) / 1e6,
                FileSize(dir + "/WORK/SFUSERS.DAT") / 315, rounds);
    std::printf("  %-22s: %8.4f s  (%.4f)\n", "grep -c \"called at\"", t_grep, Median(grep_times));
    std::printf("  %-22s: %8.4f s  (%.4f)\n", "grep, processor", Best(grep_cpu), Median(grep_cpu));
    std::printf("  %-22s: %8.4f s  (%.4f)\n", "wc -l", t_wc, Median(wc_times));
    // What a terminal costs a program that writes nothing on it.
    std::printf("  %-22s: %8.4f s  (%.4f); pty %.4f s (%.4f), new pty %.4f s (%.4f)\n", "true, no terminal",
                Best(nothing_times.Quiet), Median(nothing_times.Quiet), Best(nothing_times.Live),
                Median(nothing_times.Live), Best(nothing_times.NewLive), Median(nothing_times.NewLive));
    const Reference reference{t_grep, t_wc, Median(grep_times), Median(wc_times), Best(grep_cpu)};
    if (!before.empty()) Report("before", before_times, reference);
    Report(before.empty() ? "orvanta" : "after", after_times, reference);
  }

  if (!bigger.empty()) {
    RunQuiet(bigger, after_run);
    const Timing t = RunQuiet(bigger, after_run);
    const double big_mb = static_cast<double>(t.PeakKilobytes) / 1024.0;
    std::printf("bigger log: %.1f MB in %.4f s, peak memory %.2f MB (target under %.0f MB: %s)\n",
                static_cast<double>(FileSize(bigger + "/WORK/CALLERS.LOG")) / 1e6, t.Seconds, big_mb, kPeakTarget,
                Verdict(big_mb < kPeakTarget && t.Status == 0));
  }
  return 0;
}
