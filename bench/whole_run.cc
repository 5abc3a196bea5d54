// orvanta-bench-run: times whole runs of the program on a benchmark BBS
// (see orvanta-bench-bbs) against grep and wc on the same callers log, in
// the same run, and reports the program's peak memory and what the live
// screen on an 80x25 terminal costs.
//
//   orvanta-bench-run ORVANTA BBS_DIR [BIGGER_BBS_DIR] [--rounds N]
//
// Each figure is the best of N rounds (default 7), taken in turn so that
// the machine's load falls on all of them alike; the best is what a run
// costs when nothing else gets in its way, and the medians are shown too.
#include <fcntl.h>
#include <pty.h>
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
#include <vector>

namespace {

struct Timing {
  double Seconds = 0;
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

// Runs `argv` in `dir` on a pseudo-terminal of 80x25, reading all it draws.
Timing RunOnTerminal(const std::string& dir, const std::vector<std::string>& argv, std::size_t* drawn) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    // A terminal that can place the cursor, however the benchmark is started.
    ::setenv("TERM", "xterm", 1);
    Exec(dir, argv);
  }
  char buffer[65536];
  *drawn = 0;
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      *drawn += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  int rounds = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      positional.emplace_back(argv[i]);
    }
  }
  if (positional.size() < 2 || positional.size() > 3) {
    std::fprintf(stderr, "usage: orvanta-bench-run ORVANTA BBS_DIR [BIGGER_BBS_DIR] [--rounds N]\n");
    return 2;
  }
  char resolved[PATH_MAX];
  if (::realpath(positional[0].c_str(), resolved) == nullptr) {
    std::fprintf(stderr, "orvanta-bench-run: no program at %s\n", positional[0].c_str());
    return 2;
  }
  const std::string program = resolved;
  const std::string dir = positional[1];
  const std::vector<std::string> orvanta = {program};
  const std::vector<std::string> grep = {"grep", "-c", "called at", "WORK/CALLERS.LOG"};
  const std::vector<std::string> wc = {"wc", "-l", "WORK/CALLERS.LOG"};

  // Once each first, so that every timed round finds the files cached.
  for (const auto* command : {&orvanta, &grep, &wc}) {
    if (const Timing t = RunQuiet(dir, *command); t.Status != 0) {
      std::fprintf(stderr, "orvanta-bench-run: %s ended with status %d in %s\n", (*command)[0].c_str(), t.Status,
                   dir.c_str());
      return 1;
    }
  }

  std::vector<double> run, run_live, grep_times, wc_times;
  long peak = 0;
  std::size_t drawn = 0;
  for (int r = 0; r < rounds; ++r) {
    const Timing t = RunQuiet(dir, orvanta);
    run.push_back(t.Seconds);
    peak = std::max(peak, t.PeakKilobytes);
    grep_times.push_back(RunQuiet(dir, grep).Seconds);
    wc_times.push_back(RunQuiet(dir, wc).Seconds);
    const Timing live = RunOnTerminal(dir, orvanta, &drawn);
    run_live.push_back(live.Seconds);
    peak = std::max(peak, live.PeakKilobytes);
  }

  const double t_run = Best(run), t_live = Best(run_live), t_grep = Best(grep_times), t_wc = Best(wc_times);
  const double ratio_grep = t_run / t_grep;
  const double live_cost = (t_live - t_run) / t_run * 100.0;
  const double peak_mb = static_cast<double>(peak) / 1024.0;
  const long log_bytes = FileSize(dir + "/WORK/CALLERS.LOG");
  const long user_bytes = FileSize(dir + "/WORK/SFUSERS.DAT");

  std::printf("callers log          : %.1f MB;  user file: %ld records\n", static_cast<double>(log_bytes) / 1e6,
              user_bytes / 315);
  std::printf("rounds               : %d (best, and median in brackets)\n", rounds);
  std::printf("orvanta, no terminal : %8.4f s  (%.4f)\n", t_run, Median(run));
  std::printf("grep -c \"called at\"  : %8.4f s  (%.4f)\n", t_grep, Median(grep_times));
  std::printf("wc -l                : %8.4f s  (%.4f)\n", t_wc, Median(wc_times));
  std::printf("orvanta / grep       : %8.2fx   (%.2fx; target under 2x: %s)\n", ratio_grep,
              Median(run) / Median(grep_times), Verdict(ratio_grep < 2.0));
  std::printf("orvanta / wc -l      : %8.2fx   (%.2fx)\n", t_run / t_wc, Median(run) / Median(wc_times));
  std::printf("orvanta, 80x25 pty   : %8.4f s  (%.4f); %+.1f%%, target under 5%%: %s; %zu bytes drawn\n", t_live,
              Median(run_live), live_cost, Verdict(live_cost < 5.0), drawn);
  std::printf("peak memory          : %8.2f MB  (target under 8 MB: %s)\n", peak_mb, Verdict(peak_mb < 8.0));

  if (positional.size() == 3) {
    const std::string big = positional[2];
    RunQuiet(big, orvanta);
    const Timing t = RunQuiet(big, orvanta);
    const double big_mb = static_cast<double>(t.PeakKilobytes) / 1024.0;
    std::printf("bigger log           : %.1f MB in %.4f s, peak memory %.2f MB (target under 8 MB: %s)\n",
                static_cast<double>(FileSize(big + "/WORK/CALLERS.LOG")) / 1e6, t.Seconds, big_mb,
                Verdict(big_mb < 8.0 && t.Status == 0));
  }
  return 0;
}
