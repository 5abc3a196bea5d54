// Runs on a display folder that other accounts of the board may write, as
// a door or node account in the board's group does: such an account can
// neither make a run read a file that only the run may read, nor hang it,
// nor hold it off, and the pair keeps its owner. The accounts are made
// here (CI runs as root, which meets none of this); the program runs as
// one of them, the other writes the folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_error.h"
#include "platform/posix_files.h"
#include "run/driver.h"
#include "testing/fake_platform.h"
#include "testing/file_system_wrapper.h"
#include "tests/program_runner.h"

namespace orvanta::testing {
namespace {

namespace fs = std::filesystem;

bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// An account command, tried again while another test's holds the account
// files' lock.
bool AccountsChange(const std::string& command) {
  for (int tries = 0; tries < 200; ++tries) {
    if (Succeeds(command)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Three accounts of the machine for one test, removed when it goes: the
// board's group, the account that runs the program and another account of
// that group (a door, a node), each with a group of its own as well.
class BoardAccounts {
 public:
  BoardAccounts() {
    if (::geteuid() != 0) {
      why_not_ = "accounts can be made only as root";
      return;
    }
    if (!Succeeds("command -v useradd && command -v setpriv")) {
      why_not_ = "needs useradd and setpriv";
      return;
    }
    SweepLeftovers();
    const std::string tag = std::to_string(::getpid());
    group = "orvbbs" + tag;
    runner = "orvrun" + tag;
    other = "orvdoor" + tag;
    // Each account has a group of its own, the one a file it makes has,
    // and is in the board's.
    made_ = AccountsChange("groupadd " + group);
    for (const std::string& name : {runner, other}) {
      made_ = made_ && AccountsChange("groupadd " + name) &&
              AccountsChange("useradd -M -N -g " + name + " -G " + group + " -s /bin/false " + name);
    }
    if (!made_) why_not_ = "the accounts could not be made";
  }
  ~BoardAccounts() {
    if (group.empty()) return;
    for (const std::string& name : {runner, other}) AccountsChange("! id " + name + " || userdel -f " + name);
    for (const std::string& name : {runner, other, group}) {
      AccountsChange("! getent group " + name + " || groupdel " + name);
    }
  }

  /// Empty when the accounts are there, else why not.
  const std::string& WhyNot() const { return why_not_; }

  /// The command prefix that runs a command as `user` with its groups, or
  /// with its own group alone.
  static std::string As(const std::string& user, bool with_groups = true) {
    return "setpriv --reuid=" + user + " --regid=" + user + (with_groups ? " --init-groups" : " --clear-groups");
  }

  static uid_t Uid(const std::string& user) { return static_cast<uid_t>(std::stoul(Shell("id -u " + user))); }
  static gid_t Gid(const std::string& group) {
    return static_cast<gid_t>(std::stoul(Shell("getent group " + group + " | cut -d: -f3")));
  }

  std::string group, runner, other;

 private:
  // The accounts of a test that was ended before it could remove them
  // (killed at its time limit, say): those whose process is gone.
  static void SweepLeftovers() {
    const std::string gone = "for name in $(getent %s | grep -oE '^orv(%s)[0-9]+'); do "
                             "[ -d /proc/$(echo $name | grep -oE '[0-9]+$') ] || %s $name; done";
    char command[512];
    std::snprintf(command, sizeof command, gone.c_str(), "passwd", "run|door", "userdel -f");
    Succeeds(command);
    std::snprintf(command, sizeof command, gone.c_str(), "group", "run|door|bbs", "groupdel");
    Succeeds(command);
  }

  bool made_ = false;
  std::string why_not_;
};

// The sample board in `dir`, with the previous pair, all the runner's, and
// its display folder writable by the board's group.
void LayOutBoard(const TempDir& dir, const BoardAccounts& accounts) {
  LayOutSample(dir);
  WritePreviousPair(dir);
  dir.Write("private", "PRIVATE BYTES of the account that runs\n");
  Succeeds("chown -R " + accounts.runner + ":" + accounts.group + " '" + dir.path() + "'");
  ::chmod(dir.path().c_str(), 0755);
  ::chmod((dir.path() + "/private").c_str(), 0600);
  ::chown((dir.path() + "/private").c_str(), BoardAccounts::Uid(accounts.runner), BoardAccounts::Gid(accounts.runner));
  ::chmod((dir.path() + "/DISPLAY").c_str(), 0775);
}

// The program run as `user` in `dir`, ended should it wait half a minute.
ProgramResult RunAs(const TempDir& dir, const std::string& user, bool with_groups = true,
                    const std::string& shell_prefix = "") {
  const std::string drop = BoardAccounts::As(user, with_groups);
  const std::string runner = ORVANTA_PROGRAM_IS_LAUNCHER ? "env ORVANTA_RUN_AS='" + drop + "'" : drop;
  return RunProgram(dir.path(), shell_prefix, "timeout -k 5 30 " + runner);
}

// Whether any file under `dir`'s DISPLAY folder holds the private file's
// bytes; what it is and where.
std::string WherePrivateBytesAre(const TempDir& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(dir.path()) / "DISPLAY")) {
    if (!fs::is_regular_file(fs::symlink_status(entry.path()))) continue;
    const std::string relative = fs::relative(entry.path(), dir.path()).string();
    if (dir.Read(relative).find("PRIVATE BYTES") != std::string::npos) return relative;
  }
  return "";
}

mode_t ModeOf(const TempDir& dir, const std::string& relative, struct stat* st) {
  return ::lstat((dir.path() + "/" + relative).c_str(), st) == 0 ? st->st_mode & 07777 : 0;
}

// Acts once when `name` is made in `dir`'s DISPLAY folder, while a run
// goes; stops when it goes.
class WhenMade {
 public:
  WhenMade(const TempDir& dir, const std::string& name, std::function<void()> act)
      : watch_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    ::inotify_add_watch(watch_, (dir.path() + "/DISPLAY").c_str(), IN_CREATE | IN_MOVED_TO);
    thread_ = std::thread([this, name, act] {
      while (!stop_) {
        pollfd ready{watch_, POLLIN, 0};
        if (::poll(&ready, 1, 50) != 1) continue;
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(watch_, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          if (event->len != 0 && std::string(event->name) == name && !acted_) {
            act();
            acted_ = true;
          }
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
      }
    });
  }
  ~WhenMade() {
    stop_ = true;
    thread_.join();
    ::close(watch_);
  }
  bool Acted() const { return acted_; }

 private:
  int watch_;
  std::atomic<bool> stop_ = false;
  std::atomic<bool> acted_ = false;
  std::thread thread_;
};

// The other account turns BULLET1.BBS into a link to a file that only the
// run's account may read, and, as soon as a backup of the target appears,
// turns BULLET1.CLR into a folder, so that the colour file cannot take its
// place and the way back is taken. The run never reads through the link:
// the private bytes reach no file of the folder, whatever the run ends with.
TEST(SharedFolder, ALinkAtTheTargetIsNeverReadEvenWhenTheColourFileFails) {
  BoardAccounts accounts;
  if (!accounts.WhyNot().empty()) GTEST_SKIP() << accounts.WhyNot();
  for (const char* target : {"/private", "/dev/zero"}) {
    TempDir dir;
    LayOutBoard(dir, accounts);
    const std::string to = target[1] == 'p' ? dir.path() + target : std::string(target);
    ASSERT_TRUE(Succeeds(BoardAccounts::As(accounts.other) + " ln -sf '" + to + "' '" + dir.path() +
                         "/DISPLAY/BULLET1.BBS'"));
    WhenMade colour_blocked(dir, "BULLET1.BK$", [&] {
      fs::remove(fs::path(dir.path()) / "DISPLAY/BULLET1.CLR");
      fs::create_directory(fs::path(dir.path()) / "DISPLAY/BULLET1.CLR");
    });
    // A file size limit, should a run copy the endless device after all.
    const ProgramResult result = RunAs(dir, accounts.runner, true, "ulimit -f 4096;");
    EXPECT_NE(result.status, 124) << target << ": the run hung";
    EXPECT_EQ(WherePrivateBytesAre(dir), "") << target << "\n" << result.output;
    EXPECT_FALSE(colour_blocked.Acted()) << target << ": the link's file was kept";
    EXPECT_EQ(result.status, 0) << target << "\n" << result.output;
    struct stat st {};
    ModeOf(dir, "DISPLAY/BULLET1.BBS", &st);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_size < 100'000) << target << ": not the new bulletin";
  }
}

// The other account puts a file of its own at the plain target, sparse
// and of many gigabytes, that the run may read but not link (the kernel
// refuses a link to a file that is neither the account's own nor
// writable by it): the run copies no more of it than a bulletin could
// be, and replaces it.
TEST(SharedFolder, AHugeFileAtTheTargetFillsNoDisk) {
  BoardAccounts accounts;
  if (!accounts.WhyNot().empty()) GTEST_SKIP() << accounts.WhyNot();
  TempDir dir;
  LayOutBoard(dir, accounts);
  const std::string target = dir.path() + "/DISPLAY/BULLET1.BBS";
  fs::remove(target);
  ASSERT_TRUE(Succeeds(BoardAccounts::As(accounts.other) + " sh -c \"truncate -s 64G '" + target +
                       "' && chmod 0644 '" + target + "'\""));
  // A file size limit, should a run copy it all after all.
  const ProgramResult result = RunAs(dir, accounts.runner, true, "ulimit -f 16384;");
  EXPECT_EQ(result.status, 0) << result.output;
  struct stat st {};
  ModeOf(dir, "DISPLAY/BULLET1.BBS", &st);
  EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_size < 100'000) << "not the new bulletin";
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

// A pipe that the other account puts at the lock's name (read-only, so
// that an open for writing fails and one for reading would wait for a
// writer) or at a target's ends no run in an open: the lock is refused
// at once, a target is replaced.
TEST(SharedFolder, APipeAtTheLockOrATargetHangsNoRun) {
  BoardAccounts accounts;
  if (!accounts.WhyNot().empty()) GTEST_SKIP() << accounts.WhyNot();
  const struct {
    const char* place;
    int status;
    const char* last_line;
  } cases[] = {
      {"BULLET1.LK$", 5, "Runtime error 005 at 0004:003B."},
      {"BULLET1.BBS", 0, ">  Everything ready! Have a nice day!"},
      {"BULLET1.CLR", 0, ">  Everything ready! Have a nice day!"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LayOutBoard(dir, accounts);
    const std::string at = dir.path() + "/DISPLAY/" + c.place;
    fs::remove(at);
    ASSERT_TRUE(Succeeds(BoardAccounts::As(accounts.other) + " mkfifo -m 0444 '" + at + "'")) << c.place;
    const ProgramResult result = RunAs(dir, accounts.runner);
    EXPECT_EQ(result.status, c.status) << c.place << "\n" << result.output;
    EXPECT_NE(result.output.find(c.last_line), std::string::npos) << c.place << "\n" << result.output;
    if (c.status != 0) {
      EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain) << c.place;
      EXPECT_EQ(dir.Read("DISPLAY/BULLET1.CLR"), kOldColour) << c.place;
    }
    for (const std::string& left : DisplayLeftovers(dir)) {
      EXPECT_EQ(left, c.place) << c.place << ": left behind";
    }
  }
}

// Under umask 022 the lock file is made for the runner and the folder's
// group: an account outside the group cannot open it to hold the runs
// off, one in the group takes turns with them.
TEST(SharedFolder, OnlyTheFoldersGroupMayHoldTheLock) {
  BoardAccounts accounts;
  if (!accounts.WhyNot().empty()) GTEST_SKIP() << accounts.WhyNot();
  TempDir dir;
  LayOutBoard(dir, accounts);
  const ProgramResult result = RunAs(dir, accounts.runner, true, "umask 022;");
  ASSERT_EQ(result.status, 0) << result.output;
  struct stat st {};
  EXPECT_EQ(ModeOf(dir, "DISPLAY/BULLET1.LK$", &st), 0660u);
  EXPECT_EQ(st.st_gid, BoardAccounts::Gid(accounts.group));
  const std::string lock = " flock -n -x '" + dir.path() + "/DISPLAY/BULLET1.LK$' true";
  EXPECT_FALSE(Succeeds("setpriv --reuid=nobody --regid=nogroup --clear-groups" + lock)) << "nobody holds the lock";
  EXPECT_TRUE(Succeeds(BoardAccounts::As(accounts.other) + lock)) << "the door cannot take its turn";
}

// A root run over the board account's 0600 pair leaves it the board
// account's, so that the board can still read its bulletin.
TEST(SharedFolder, ARootRunKeepsTheBoardsOwnerAndMode) {
  BoardAccounts accounts;
  if (!accounts.WhyNot().empty()) GTEST_SKIP() << accounts.WhyNot();
  TempDir dir;
  LayOutBoard(dir, accounts);
  const uid_t board = BoardAccounts::Uid(accounts.runner);
  const gid_t own_group = BoardAccounts::Gid(accounts.runner);
  for (const char* file : {"DISPLAY/BULLET1.BBS", "DISPLAY/BULLET1.CLR"}) {
    ::chown((dir.path() + "/" + file).c_str(), board, own_group);
    ::chmod((dir.path() + "/" + file).c_str(), 0600);
  }
  const ProgramResult result = RunProgram(dir.path(), "umask 022;");
  ASSERT_EQ(result.status, 0) << result.output;
  for (const char* file : {"DISPLAY/BULLET1.BBS", "DISPLAY/BULLET1.CLR"}) {
    struct stat st {};
    EXPECT_EQ(ModeOf(dir, file, &st), 0600u) << file;
    EXPECT_EQ(st.st_uid, board) << file << ": the owner was not kept";
    EXPECT_EQ(st.st_gid, own_group) << file << ": the group was not kept";
    EXPECT_NE(dir.Read(file), file[15] == 'B' ? kOldPlain : kOldColour) << file;
  }
}

// A root run gives the lock file it makes to the display folder's owner
// too: the board's account, here not in the folder's group, still takes
// its turn on the nights after.
TEST(SharedFolder, ARootRunLeavesTheLockToTheFoldersOwner) {
  BoardAccounts accounts;
  if (!accounts.WhyNot().empty()) GTEST_SKIP() << accounts.WhyNot();
  TempDir dir;
  LayOutBoard(dir, accounts);
  ASSERT_EQ(RunProgram(dir.path(), "umask 022;").status, 0);
  struct stat st {};
  EXPECT_EQ(ModeOf(dir, "DISPLAY/BULLET1.LK$", &st), 0660u);
  EXPECT_EQ(st.st_uid, BoardAccounts::Uid(accounts.runner));
  EXPECT_EQ(st.st_gid, BoardAccounts::Gid(accounts.group));
  const ProgramResult later = RunAs(dir, accounts.runner, false, "umask 022;");
  EXPECT_EQ(later.status, 0) << later.output;
  EXPECT_NE(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain);
}

// A run whose account is not in the previous pair's group gives the new
// pair its own group, and no group permission beyond its umask's: the
// members of its own group may not write into the bulletin.
TEST(SharedFolder, AGroupTheRunCannotGiveGetsNoGroupBits) {
  BoardAccounts accounts;
  if (!accounts.WhyNot().empty()) GTEST_SKIP() << accounts.WhyNot();
  TempDir dir;
  LayOutBoard(dir, accounts);
  for (const char* file : {"DISPLAY/BULLET1.BBS", "DISPLAY/BULLET1.CLR"}) {
    ::chmod((dir.path() + "/" + file).c_str(), 0664);
  }
  const ProgramResult result = RunAs(dir, accounts.runner, false, "umask 022;");
  ASSERT_EQ(result.status, 0) << result.output;
  for (const char* file : {"DISPLAY/BULLET1.BBS", "DISPLAY/BULLET1.CLR"}) {
    struct stat st {};
    EXPECT_EQ(ModeOf(dir, file, &st), 0644u) << file;
    EXPECT_EQ(st.st_gid, BoardAccounts::Gid(accounts.runner)) << file;
  }
}

// A display folder that the run's account may write but not read gets
// its pair, and the pair reaches the disk with the folder's file system.
TEST(SharedFolder, AFolderThatMayOnlyBeWrittenGetsItsPair) {
  BoardAccounts accounts;
  if (!accounts.WhyNot().empty()) GTEST_SKIP() << accounts.WhyNot();
  TempDir dir;
  LayOutBoard(dir, accounts);
  ::chmod((dir.path() + "/DISPLAY").c_str(), 0300);
  const ProgramResult result = RunAs(dir, accounts.runner);
  ::chmod((dir.path() + "/DISPLAY").c_str(), 0755);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find(">  Everything ready! Have a nice day!"), std::string::npos) << result.output;
  EXPECT_NE(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain);
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

// The host platform with a test's file system and no screen drawn, whose
// pauses pass at once: a wait of ten minutes goes by in a moment.
class QuickHost : public PlatformWrapper {
 public:
  QuickHost(Platform& host, FileSystem& files) : PlatformWrapper(host), files_(files) {}
  FileSystem& Files() override { return files_; }
  void Pause(std::chrono::milliseconds) override { ++pauses; }
  void Present(const Screen& screen, bool) override { last_screen = screen; }
  void PresentNow(const Screen& screen) override { last_screen = screen; }

  int pauses = 0;
  std::optional<Screen> last_screen;

 private:
  FileSystem& files_;
};

// The screen's rows, trailing blanks dropped, one line each.
std::string RowsOf(const std::optional<Screen>& screen) {
  std::string rows;
  for (int row = 1; screen && row <= 25; ++row) {
    std::string text = screen->RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    rows += text + "\n";
  }
  return rows;
}

// One whole run in `dir` on the host platform with `files`, in a child
// process as `user` (root's own account when empty); its status, or -1
// when it had not ended after half a minute, and its last screen.
int RunInProcess(const TempDir& dir, FileSystem& files, std::string* screen, const std::string& user = "") {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (!user.empty()) {
      const gid_t groups[] = {BoardAccounts::Gid(user)};
      if (::setgroups(1, groups) != 0 || ::setgid(groups[0]) != 0 || ::setuid(BoardAccounts::Uid(user)) != 0) {
        ::_exit(250);
      }
    }
    ::alarm(30);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(251);
    const std::unique_ptr<Platform> host = NewHostPlatform();
    QuickHost platform(*host, files);
    const int status = RunOrvanta(platform);
    const std::string rows = RowsOf(platform.last_screen);
    ::_exit(::write(fds[1], rows.data(), rows.size()) == static_cast<ssize_t>(rows.size()) ? status : 252);
  }
  ::close(fds[1]);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) screen->append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An account in the board's group holds the lock (the lock file is the
// group's): the run waits its ten minutes, here gone by at once, then ends
// with its own status, having written nothing.
TEST(SharedFolder, ALockHeldByAnotherAccountEndsTheWait) {
  BoardAccounts accounts;
  if (!accounts.WhyNot().empty()) GTEST_SKIP() << accounts.WhyNot();
  TempDir dir;
  LayOutBoard(dir, accounts);
  ASSERT_EQ(RunAs(dir, accounts.runner).status, 0);
  WritePreviousPair(dir);
  const std::string lock = dir.path() + "/DISPLAY/BULLET1.LK$";
  auto files = NewPosixFileSystem();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const gid_t groups[] = {BoardAccounts::Gid(accounts.group)};
    std::unique_ptr<FileLock> held;
    const bool holds = ::setgroups(1, groups) == 0 && ::setgid(BoardAccounts::Gid(accounts.other)) == 0 &&
                       ::setuid(BoardAccounts::Uid(accounts.other)) == 0 && files->TryLock(lock, &held).ok();
    if (!holds || ::write(ready[1], "x", 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  const bool held = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  std::string screen;
  const int status = held ? RunInProcess(dir, *files, &screen, accounts.runner) : -1;
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  ASSERT_TRUE(held) << "the other account could not hold the lock";
  EXPECT_EQ(status, 33);
  EXPECT_NE(screen.find("\xFB  Creating new display files..\n"
                        ">  Another run holds DISPLAY\\BULLET1.LK$: given up after 10 minutes.\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), kOldPlain);
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.CLR"), kOldColour);
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

// The real file system with a hand on the display folder's calls.
class FolderHook : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  std::function<std::unique_ptr<Folder>(std::unique_ptr<Folder>)> wrap;
  FileStatus OpenFolderOf(const std::string& path, std::unique_ptr<Folder>* folder) override {
    std::unique_ptr<Folder> real;
    if (FileStatus err = FileSystemWrapper::OpenFolderOf(path, &real); !err.ok()) return err;
    *folder = wrap(std::move(real));
    return dos::kOk;
  }
};

// The colour file cannot take its place, nor the previous plain file go
// back: the run says where the previous plain file waits and ends with
// its own status; a later run, of the program itself, leaves it as it is
// and says so again, until the sysop puts it back.
TEST(SharedFolder, BothRenamesFailingHasAnEndingOfItsOwn) {
  class Refusing : public FolderWrapper {
   public:
    using FolderWrapper::FolderWrapper;
    FileStatus Rename(const std::string& from, const std::string& to) override {
      if (to == "BULLET1.CLR" || from == "BULLET1.BK$") return dos::kAccessDenied;
      return FolderWrapper::Rename(from, to);
    }
  };
  TempDir dir;
  LayOutSample(dir);
  WritePreviousPair(dir);
  auto real = NewPosixFileSystem();
  FolderHook files(*real);
  files.wrap = [](std::unique_ptr<Folder> folder) { return std::make_unique<Refusing>(std::move(folder)); };
  std::string screen;
  EXPECT_EQ(RunInProcess(dir, files, &screen), 80);
  EXPECT_NE(screen.find(">  The previous DISPLAY\\BULLET1.BBS waits in DISPLAY\\BULLET1.BK$.\n"), std::string::npos)
      << screen;
  const std::string new_plain = dir.Read("DISPLAY/BULLET1.BBS");
  EXPECT_NE(new_plain, kOldPlain);
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.CLR"), kOldColour);
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BK$"), kOldPlain);

  const ProgramResult later = RunProgram(dir.path());
  EXPECT_EQ(later.status, 80) << later.output;
  EXPECT_NE(later.output.find(">  The previous DISPLAY\\BULLET1.BBS waits in DISPLAY\\BULLET1.BK$.\n"),
            std::string::npos)
      << later.output;
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BK$"), kOldPlain);
  EXPECT_EQ(dir.Read("DISPLAY/BULLET1.BBS"), new_plain);
  EXPECT_EQ(DisplayLeftovers(dir), std::vector<std::string>{"BULLET1.BK$"});

  fs::rename(fs::path(dir.path()) / "DISPLAY/BULLET1.BK$", fs::path(dir.path()) / "DISPLAY/BULLET1.BBS");
  const ProgramResult put_back = RunProgram(dir.path());
  EXPECT_EQ(put_back.status, 0) << put_back.output;
  EXPECT_TRUE(DisplayLeftovers(dir).empty()) << DisplayLeftovers(dir).front();
}

// The display folder is swapped for another of its name, or for a link,
// once the run has found it: every file of the run is made, moved and
// synced in the folder it found, and nothing lands in the other.
TEST(SharedFolder, AFolderSwappedDuringTheRunSplitsNothing) {
  const struct {
    const char* name;
    const char* command;  // in the board's folder, once DISPLAY is FOUND
  } cases[] = {
      {"a folder of the same name", "mkdir DISPLAY"},
      {"a link to another folder", "mkdir ELSEWHERE && ln -s ELSEWHERE DISPLAY"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    LayOutSample(dir);
    WritePreviousPair(dir);
    class Swapping : public FolderWrapper {
     public:
      Swapping(std::unique_ptr<Folder> folder, std::function<void()> swap)
          : FolderWrapper(std::move(folder)), swap_(std::move(swap)) {}
      FileStatus Create(const std::string& name, std::unique_ptr<WritableFile>* file) override {
        if (swap_) std::exchange(swap_, nullptr)();
        return FolderWrapper::Create(name, file);
      }

     private:
      std::function<void()> swap_;
    };
    auto real = NewPosixFileSystem();
    FolderHook files(*real);
    files.wrap = [&](std::unique_ptr<Folder> folder) {
      return std::make_unique<Swapping>(std::move(folder), [&] {
        Succeeds("cd '" + dir.path() + "' && mv DISPLAY FOUND && " + c.command);
      });
    };
    std::string screen;
    EXPECT_EQ(RunInProcess(dir, files, &screen), 0) << c.name << "\n" << screen;
    EXPECT_NE(dir.Read("FOUND/BULLET1.BBS"), kOldPlain) << c.name;
    EXPECT_NE(dir.Read("FOUND/BULLET1.CLR"), kOldColour) << c.name;
    EXPECT_TRUE(fs::is_empty(fs::path(dir.path()) / "DISPLAY")) << c.name << ": the run wrote in the new folder";
  }
}

}  // namespace
}  // namespace orvanta::testing
