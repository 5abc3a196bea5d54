#include "platform/posix_files.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix_dos_error.h"
#include "platform/files.h"
#include "testing/file_test_support.h"

namespace orvanta {
namespace {
namespace stdfs = std::filesystem;

// A fresh folder for one test, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (stdfs::temp_directory_path() / "orvanta-files-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
  }
  ~ScratchDir() {
    std::error_code ec;
    stdfs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& contents) const {
    const stdfs::path target = stdfs::path(path_) / relative;
    stdfs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << contents;
  }
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(stdfs::directory_iterator(path_), {}));
  }

 private:
  std::string path_;
};

TEST(PosixFiles, FoldsTheCaseOfTheLastNameOnlyWhenTheExactOneIsMissing) {
  const struct {
    const char* name;
    std::vector<std::string> on_disk;  // each holds its own name
    std::string wanted;
    NameMatch match;
    int error;
    std::string opened;
  } cases[] = {
      {"exact name", {"SFUSERS.DAT", "sfusers.dat"}, "SFUSERS.DAT", NameMatch::kFoldCase, dos::kOk,
       "SFUSERS.DAT"},
      {"exact lower-case name", {"SFUSERS.DAT", "sfusers.dat"}, "sfusers.dat", NameMatch::kFoldCase,
       dos::kOk, "sfusers.dat"},
      {"first in byte order", {"sfusers.dat", "SfUsers.Dat", "sFUSERS.DAT"}, "SFUSERS.DAT",
       NameMatch::kFoldCase, dos::kOk, "SfUsers.Dat"},
      {"only match", {"callers.log"}, "CALLERS.LOG", NameMatch::kFoldCase, dos::kOk, "callers.log"},
      {"every letter", {"abcdefghijklmnopqrstuvwxyz"}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", NameMatch::kFoldCase,
       dos::kOk, "abcdefghijklmnopqrstuvwxyz"},
      {"no letter's neighbour", {"@[`{"}, "`{@[", NameMatch::kFoldCase, dos::kFileNotFound, ""},
      {"exact match asked", {"callers.log"}, "CALLERS.LOG", NameMatch::kExact, dos::kFileNotFound, ""},
      {"no match", {"CALLERS.BAK"}, "CALLERS.LOG", NameMatch::kFoldCase, dos::kFileNotFound, ""},
      {"folder folded too", {"work/callers.log"}, "WORK/CALLERS.LOG", NameMatch::kFoldCase, dos::kOk,
       "work/callers.log"},
      {"in a directory", {"work/Callers.Log"}, "work\\CALLERS.LOG", NameMatch::kFoldCase, dos::kOk,
       "work/Callers.Log"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    for (const std::string& name : c.on_disk) dir.Write(name, name);
    if (dir.EntryCount() != c.on_disk.size()) {
      GTEST_SKIP() << "this file system ignores the case of names";
    }
    auto files = NewPosixFileSystem();
    std::unique_ptr<SequentialFile> file;
    ASSERT_EQ(files->OpenSequential(dir / c.wanted, c.match, &file), c.error) << c.name;
    if (c.error == dos::kOk) {
      EXPECT_EQ(ReadAll(*file), c.opened) << c.name;
    }

    std::unique_ptr<RecordFile> records;
    ASSERT_EQ(files->OpenRecords(dir / c.wanted, c.match, &records), c.error) << c.name << ", records";
    if (c.error != dos::kOk) continue;
    char buffer[64] = {};
    std::size_t got = 0;
    ASSERT_EQ(ReadAt(*records, 0, buffer, sizeof buffer, &got), dos::kOk) << c.name;
    EXPECT_EQ(std::string(buffer, got), c.opened) << c.name << ", records";
  }
}

// A board copied from DOS keeps its folders in whatever case the copy gave
// them, and DOS finds each folder of a path as it finds a name.
TEST(PosixFiles, FindsEachFolderAsDosDoes) {
  const struct {
    const char* name;
    std::vector<std::string> on_disk;  // each holds its own name
    std::string wanted;                // in the configuration's form
    NameMatch match;
    int error;
    std::string opened;
  } cases[] = {
      {"folders in lower case", {"sf/work/callers.log"}, "SF\\WORK\\CALLERS.LOG", NameMatch::kFoldCase, dos::kOk,
       "sf/work/callers.log"},
      {"the exact folder first", {"WORK/CALLERS.LOG", "work/CALLERS.LOG"}, "WORK\\CALLERS.LOG",
       NameMatch::kExact, dos::kOk, "WORK/CALLERS.LOG"},
      {"the exact lower-case folder", {"WORK/CALLERS.LOG", "work/CALLERS.LOG"}, "work\\CALLERS.LOG",
       NameMatch::kExact, dos::kOk, "work/CALLERS.LOG"},
      {"the first folder in byte order", {"sf/log", "Sf/log"}, "SF\\log", NameMatch::kExact, dos::kOk, "Sf/log"},
      {"one folder, not a search", {"Sf/other", "sf/log"}, "SF\\log", NameMatch::kExact, dos::kFileNotFound, ""},
      {"the last name exact when asked", {"sf/work/callers.log"}, "SF\\WORK\\CALLERS.LOG", NameMatch::kExact,
       dos::kFileNotFound, ""},
      {"a drive is a folder", {"c:/sf/log"}, "C:\\SF\\log", NameMatch::kExact, dos::kOk, "c:/sf/log"},
      {"no such folder", {"sf/log"}, "SW\\LOG", NameMatch::kFoldCase, dos::kPathNotFound, ""},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("a", "");
    dir.Write("A", "");
    if (dir.EntryCount() != 2) GTEST_SKIP() << "this file system ignores the case of names";
    stdfs::remove(dir / "a");
    stdfs::remove(dir / "A");
    for (const std::string& name : c.on_disk) dir.Write(name, name);
    auto files = NewPosixFileSystem();
    std::unique_ptr<SequentialFile> file;
    ASSERT_EQ(files->OpenSequential(dir.path() + "\\" + c.wanted, c.match, &file), c.error) << c.name;
    if (c.error == dos::kOk) {
      EXPECT_EQ(ReadAll(*file), c.opened) << c.name;
    }
  }
}

// The bulletin's files are made, moved, locked and synced in the folder
// that the board's DOS path names, here through a link "C:" to the drive's
// folder, whose folders are in lower case; a file of the old pair whose
// name differs only in case is the one that the new file replaces.
TEST(PosixFiles, EveryCallFindsItsFoldersAsDosDoes) {
  ScratchDir dir;
  dir.Write("drive/sf/display/bullet1.clr", "old");
  if (stdfs::exists(dir / "drive/SF")) GTEST_SKIP() << "this file system ignores the case of names";
  stdfs::create_directory_symlink("drive", dir / "C:");
  const std::string base = dir.path() + "\\C:\\SF\\DISPLAY\\BULLET1";
  const std::string host = dir / "drive/sf/display/BULLET1";
  auto files = NewPosixFileSystem();

  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(files->Create(base + ".BB$", &out), dos::kOk);
  EXPECT_EQ(out->Append("new"), dos::kOk);
  EXPECT_EQ(out->Close(), dos::kOk);
  EXPECT_TRUE(stdfs::exists(host + ".BB$"));
  EXPECT_EQ(files->Link(base + ".BB$", base + ".BK$"), dos::kOk);
  EXPECT_TRUE(stdfs::exists(host + ".BK$"));
  EXPECT_EQ(files->Remove(base + ".BK$"), dos::kOk);
  EXPECT_FALSE(stdfs::exists(host + ".BK$"));
  stdfs::create_directory(dir / "drive/sf/display/FOLDER");
  EXPECT_EQ(files->CheckReplaceable(dir.path() + "\\C:\\SF\\DISPLAY\\FOLDER"), dos::kAccessDenied);
  EXPECT_EQ(files->Rename(base + ".BB$", base + ".BBS"), dos::kOk);
  EXPECT_TRUE(stdfs::exists(host + ".BBS"));
  EXPECT_EQ(files->SyncFolderOf(base + ".BBS"), dos::kOk);
  ExpectLockHeldUntilItsHolderGoes(*files, base + ".LK$");
  EXPECT_TRUE(stdfs::exists(host + ".LK$"));

  // The old pair's own names, its folders as given.
  EXPECT_EQ(files->FoundName(base + ".CLR"), base.substr(0, base.size() - 7) + "bullet1.clr");
  EXPECT_EQ(files->FoundName(base + ".BBS"), base + ".BBS") << "the exact name";
  EXPECT_EQ(files->FoundName(base + ".TXT"), base + ".TXT") << "nothing of that name";
  EXPECT_EQ(files->FoundName(dir.path() + "\\NONE\\BULLET1.CLR"), dir.path() + "\\NONE\\BULLET1.CLR");
}

TEST(PosixFiles, ABackslashSeparatesDirectories) {
  ScratchDir dir;
  dir.Write("SF/WORK/CALLERS.LOG", "log");
  auto files = NewPosixFileSystem();
  std::unique_ptr<SequentialFile> file;
  ASSERT_EQ(files->OpenSequential(dir.path() + "\\SF\\WORK\\CALLERS.LOG", NameMatch::kExact, &file), dos::kOk);
  EXPECT_EQ(ReadAll(*file), "log");

  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(files->Create(dir.path() + "\\SF\\BULLET1.BBS", &out), dos::kOk);
  EXPECT_EQ(out->Append("x"), dos::kOk);
  EXPECT_EQ(out->Close(), dos::kOk);
  EXPECT_TRUE(stdfs::exists(dir / "SF/BULLET1.BBS"));
  EXPECT_EQ(files->Remove(dir.path() + "\\SF\\BULLET1.BBS"), dos::kOk);
  EXPECT_FALSE(stdfs::exists(dir / "SF/BULLET1.BBS"));
  EXPECT_EQ(NativePath("C:\\SF\\WORK\\"), "C:/SF/WORK/");
}

// Whatever a file is made over (a file left by a run that died, a link
// or a pipe that another account of the folder put there) is removed, not
// written through: the new file is a file of its own, and what a link
// named is neither changed nor made.
TEST(PosixFiles, ACreateWritesThroughNothingLeftInItsPlace) {
  const struct {
    const char* name;
    std::function<void(const ScratchDir&)> setup;
  } cases[] = {
      {"nothing", [](const ScratchDir&) {}},
      {"a file left there", [](const ScratchDir& d) { d.Write("BULLET1.BB$", "left by a run that died"); }},
      {"a link to a file",
       [](const ScratchDir& d) {
         d.Write("elsewhere", "kept");
         stdfs::create_symlink(d / "elsewhere", d / "BULLET1.BB$");
       }},
      {"a link to nothing", [](const ScratchDir& d) { stdfs::create_symlink(d / "elsewhere", d / "BULLET1.BB$"); }},
      {"a named pipe", [](const ScratchDir& d) { ::mkfifo((d / "BULLET1.BB$").c_str(), 0600); }},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    c.setup(dir);
    const bool had_elsewhere = stdfs::exists(dir / "elsewhere");
    auto files = NewPosixFileSystem();
    std::unique_ptr<WritableFile> out;
    ASSERT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kOk) << c.name;
    EXPECT_EQ(out->Append("new"), dos::kOk) << c.name;
    EXPECT_EQ(out->Close(), dos::kOk) << c.name;
    EXPECT_TRUE(stdfs::is_regular_file(stdfs::symlink_status(dir / "BULLET1.BB$"))) << c.name;
    std::ifstream made(dir / "BULLET1.BB$");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(made), {}), "new") << c.name;
    EXPECT_EQ(stdfs::exists(dir / "elsewhere"), had_elsewhere) << c.name << ": made through the link";
    if (had_elsewhere) {
      std::ifstream in(dir / "elsewhere");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept") << c.name << ": written through";
    }
  }
}

// A new file takes the permission bits and the group of the file it is to
// replace, whatever the umask; with no file to follow (none yet, a link)
// it keeps the umask's. The group can be given only by an account in it,
// or by root.
TEST(PosixFiles, ANewFileTakesThePermissionsOfTheFileItReplaces) {
  constexpr int kNone = -1, kLink = -2;
  const struct {
    int model;  // the mode of the file replaced, or kNone, kLink
    mode_t made;
  } cases[] = {{0640, 0640}, {0604, 0604}, {0664, 0664}, {0600, 0600},
               {04755, 0755},  // no set-id bit for a bulletin
               {kNone, 0600},  {kLink, 0600}};
  const mode_t umask_before = ::umask(077);
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string model = dir / "BULLET1.BBS";
    if (c.model == kLink) {
      dir.Write("elsewhere", "");
      ::chmod((dir / "elsewhere").c_str(), 0644);
      stdfs::create_symlink(dir / "elsewhere", model);
    } else if (c.model != kNone) {
      dir.Write("BULLET1.BBS", "old");
      ::chmod(model.c_str(), static_cast<mode_t>(c.model));
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(model.c_str(), static_cast<uid_t>(-1), 65534), 0);
      }
    }
    auto files = NewPosixFileSystem();
    std::unique_ptr<WritableFile> out;
    ASSERT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kOk);
    out->TakePermissionsOf(model);
    EXPECT_EQ(out->Close(), dos::kOk);
    struct stat made {};
    ASSERT_EQ(::stat((dir / "BULLET1.BB$").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, c.made) << "model " << std::oct << c.model;
    if (c.model >= 0 && ::geteuid() == 0) {
      EXPECT_EQ(made.st_gid, 65534u) << "model " << std::oct << c.model;
    }
  }
  ::umask(umask_before);
}

// DOS never opens a directory as a file, whichever way it is asked.
TEST(PosixFiles, ADirectoryIsRefused) {
  ScratchDir dir;
  stdfs::create_directories(dir / "KELVARO.CFG");
  stdfs::create_directories(dir / "lower/sfusers.dat");
  auto files = NewPosixFileSystem();
  std::unique_ptr<SequentialFile> text;
  std::unique_ptr<RecordFile> records;
  std::unique_ptr<WritableFile> out;
  EXPECT_EQ(files->OpenSequential(dir / "KELVARO.CFG", NameMatch::kFoldCase, &text), dos::kAccessDenied);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(files->OpenRecords(dir / "KELVARO.CFG", NameMatch::kFoldCase, &records), dos::kAccessDenied);
  EXPECT_EQ(files->OpenRecords(dir / "lower/SFUSERS.DAT", NameMatch::kFoldCase, &records),
            dos::kAccessDenied);
  EXPECT_EQ(files->Create(dir / "KELVARO.CFG", &out), dos::kAccessDenied);
}

TEST(PosixFiles, MissingFilesAndDirectoriesHaveTheirDosNumbers) {
  ScratchDir dir;
  dir.Write("WORK/present", "");
  auto files = NewPosixFileSystem();
  std::unique_ptr<SequentialFile> text;
  std::unique_ptr<WritableFile> out;
  EXPECT_EQ(files->OpenSequential(dir / "WORK/absent", NameMatch::kFoldCase, &text), dos::kFileNotFound);
  EXPECT_EQ(files->OpenSequential(dir / "NOWORK/absent", NameMatch::kFoldCase, &text), dos::kPathNotFound);
  EXPECT_EQ(files->OpenSequential(dir / "WORK/present/x", NameMatch::kFoldCase, &text), dos::kPathNotFound);
  EXPECT_EQ(files->Create(dir / "NODISPLAY/BULLET1.BBS", &out), dos::kPathNotFound);
  EXPECT_EQ(files->Remove(dir / "WORK/absent"), dos::kFileNotFound);
  EXPECT_EQ(files->Remove(dir / "NOWORK/absent"), dos::kPathNotFound);
}

// Beside its DOS number, a failure keeps the system's own code, which the
// run never shows but the lock and the tests tell causes apart by.
TEST(PosixFiles, EachFailureKeepsTheSystemsOwnCode) {
  ScratchDir dir;
  dir.Write("WORK/present", "");
  stdfs::create_directories(dir / "WORK/folder");
  auto files = NewPosixFileSystem();
  std::unique_ptr<SequentialFile> text;
  std::unique_ptr<RecordFile> records;
  std::unique_ptr<FileLock> lock;
  const struct {
    const char* name;
    std::function<FileStatus()> call;
    int dos;
    int system_code;
  } cases[] = {
      {"a missing file", [&] { return files->OpenSequential(dir / "WORK/absent", NameMatch::kExact, &text); },
       dos::kFileNotFound, ENOENT},
      {"a missing folder", [&] { return files->OpenSequential(dir / "NOWORK/x", NameMatch::kExact, &text); },
       dos::kPathNotFound, ENOENT},
      {"a file taken for a folder",
       [&] { return files->OpenSequential(dir / "WORK/present/x", NameMatch::kExact, &text); },
       dos::kPathNotFound, ENOTDIR},
      {"a folder opened as text",
       [&] { return files->OpenSequential(dir / "WORK/folder", NameMatch::kExact, &text); }, dos::kAccessDenied,
       EISDIR},
      {"a folder opened as records",
       [&] { return files->OpenRecords(dir / "WORK/folder", NameMatch::kExact, &records); },
       dos::kAccessDenied, EISDIR},
      {"a missing file removed", [&] { return files->Remove(dir / "WORK/absent"); }, dos::kFileNotFound, ENOENT},
      {"a lock in a missing folder", [&] { return files->TryLock(dir / "NOWORK/BULLET1.LK$", &lock); },
       dos::kPathNotFound, ENOENT},
  };
  for (const auto& c : cases) {
    const FileStatus status = c.call();
    EXPECT_EQ(status.number(), c.dos) << c.name;
    EXPECT_EQ(status.system_code(), c.system_code) << c.name;
  }
  EXPECT_EQ(FileStatus(dos::kAccessDenied, EACCES), FileStatus(dos::kAccessDenied, EROFS))
      << "statuses are the same failure when the run reports the same number";
}

// Runs `probe` and gives back the numbers it returns: directly, or, when the
// tests run as root (who may write to any file), in a child process that
// has become the unprivileged "nobody", with `dir` handed to that user.
// Empty when the child could not drop its privileges.
std::vector<int> AsOrdinaryUser(const ScratchDir& dir, const std::function<std::vector<int>()>& probe) {
  if (::geteuid() != 0) return probe();
  constexpr uid_t kNobody = 65534;
  ::lchown(dir.path().c_str(), kNobody, kNobody);
  for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
    ::lchown(entry.path().c_str(), kNobody, kNobody);
  }
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
    const std::vector<int> numbers = probe();
    const auto bytes = static_cast<ssize_t>(numbers.size() * sizeof(int));
    ::_exit(::write(fds[1], numbers.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 1);
  }
  ::close(fds[1]);
  std::vector<int> numbers;
  int number = 0;
  while (pid > 0 && ::read(fds[0], &number, sizeof number) == static_cast<ssize_t>(sizeof number)) {
    numbers.push_back(number);
  }
  ::close(fds[0]);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? numbers : std::vector<int>{};
}

// Nothing is written to the user file, so one that the run's account may
// only read opens as records, as it does as text, and its records read.
TEST(PosixFiles, AReadOnlyUserFileIsRead) {
  ScratchDir dir;
  dir.Write("SFUSERS.DAT", "0123456789");
  ::chmod((dir / "SFUSERS.DAT").c_str(), 0444);
  const std::vector<int> numbers = AsOrdinaryUser(dir, [&dir] {
    auto files = NewPosixFileSystem();
    std::unique_ptr<RecordFile> records;
    std::unique_ptr<SequentialFile> text;
    const int opened = files->OpenRecords(dir / "SFUSERS.DAT", NameMatch::kFoldCase, &records).number();
    char buffer[4] = {};
    std::size_t got = 0;
    const int read = records ? ReadAt(*records, 6, buffer, sizeof buffer, &got).number() : -1;
    return std::vector<int>{opened, read, static_cast<int>(got), buffer[0],
                            files->OpenSequential(dir / "SFUSERS.DAT", NameMatch::kFoldCase, &text).number()};
  });
  if (numbers.empty()) GTEST_SKIP() << "running as root, with no way to drop to an ordinary user";
  EXPECT_EQ(numbers, (std::vector<int>{dos::kOk, dos::kOk, 4, '6', dos::kOk}))
      << "records opened, read, bytes got, the first of them; then text opened";
}

TEST(PosixFiles, RecordReadsStopAtTheEndOfTheFile) {
  ScratchDir dir;
  std::string contents(70'000, '\0');
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251);
  dir.Write("SFUSERS.DAT", contents);
  auto files = NewPosixFileSystem();
  std::unique_ptr<RecordFile> records;
  ASSERT_EQ(files->OpenRecords(dir / "SFUSERS.DAT", NameMatch::kExact, &records), dos::kOk);
  std::int64_t size = 0;
  ASSERT_EQ(records->Size(&size), dos::kOk);
  EXPECT_EQ(size, 70'000);
  // A record across the read-ahead block, one cut by the end, one past it.
  const struct {
    std::int64_t offset;
    std::size_t got;
  } reads[] = {{65'500, 315}, {69'900, 100}, {70'000, 0}, {0, 315}};
  for (const auto& r : reads) {
    char buffer[315];
    std::size_t got = 1;
    ASSERT_EQ(ReadAt(*records, r.offset, buffer, sizeof buffer, &got), dos::kOk) << r.offset;
    ASSERT_EQ(got, r.got) << r.offset;
    EXPECT_EQ(std::string(buffer, got), contents.substr(static_cast<std::size_t>(r.offset), got)) << r.offset;
  }
  EXPECT_EQ(records->Close(), dos::kOk);
}

// What the display pair's replacement relies on: a second name for the old
// file, a rename over a file but not over a directory.
TEST(PosixFiles, LinksAndReplaceableTargets) {
  ScratchDir dir;
  dir.Write("BULLET1.BBS", "old");
  stdfs::create_directories(dir / "BULLET1.CLR");
  auto files = NewPosixFileSystem();
  EXPECT_EQ(files->Link(dir / "BULLET1.BBS", dir / "BULLET1.BK$"), dos::kOk);
  EXPECT_EQ(stdfs::hard_link_count(dir / "BULLET1.BBS"), 2u);
  EXPECT_EQ(files->Link(dir / "BULLET1.BBS", dir / "BULLET1.BK$"), dos::kAccessDenied) << "the name is taken";
  EXPECT_EQ(files->Link(dir / "absent", dir / "other"), dos::kFileNotFound);

  EXPECT_EQ(files->CheckReplaceable(dir / "BULLET1.BBS"), dos::kOk);
  EXPECT_EQ(files->CheckReplaceable(dir / "absent"), dos::kOk);
  EXPECT_EQ(files->CheckReplaceable(dir / "BULLET1.CLR"), dos::kAccessDenied);
}

// The folder of a file is synced, with a backslash as with a slash; one
// that may be written but not read cannot be opened to sync, which is no
// failure of the run.
TEST(PosixFiles, SyncsTheFolderOfAFile) {
  ScratchDir dir;
  dir.Write("DISPLAY/BULLET1.BBS", "");
  stdfs::create_directories(dir / "DROPBOX");
  ::chmod((dir / "DROPBOX").c_str(), 0300);
  const std::vector<int> numbers = AsOrdinaryUser(dir, [&dir] {
    auto files = NewPosixFileSystem();
    return std::vector<int>{files->SyncFolderOf(dir / "DISPLAY/BULLET1.BBS").number(),
                            files->SyncFolderOf(dir / "DISPLAY\\BULLET1.BBS").number(),
                            files->SyncFolderOf(dir / "DROPBOX/BULLET1.BBS").number(),
                            files->SyncFolderOf(dir / "NODISPLAY/BULLET1.BBS").number()};
  });
  if (numbers.empty()) GTEST_SKIP() << "running as root, with no way to drop to an ordinary user";
  EXPECT_EQ(numbers, (std::vector<int>{dos::kOk, dos::kOk, dos::kOk, dos::kDiskWrite}));
  EXPECT_EQ(NewPosixFileSystem()->SyncFolderOf("BULLET1.BBS"), dos::kOk) << "the current folder";
}

// The lock belongs to the open lock file, so it holds off a second taker
// in this process as it does another process; the file stays when it goes.
TEST(PosixFiles, ALockIsHeldUntilItsHolderGoes) {
  ScratchDir dir;
  auto files = NewPosixFileSystem();
  ExpectLockHeldUntilItsHolderGoes(*files, dir / "BULLET1.LK$");
  std::unique_ptr<FileLock> first;
  EXPECT_EQ(files->TryLock(dir / "NODISPLAY/BULLET1.LK$", &first), dos::kPathNotFound);
}

// A lock file that cannot be had is refused with the system's reason, for
// the run to end on: a link in its place (never followed, so the file it
// names is neither made nor touched), a folder, and one that the account
// may not open.
TEST(PosixFiles, ALockFileThatCannotBeOpenedIsRefused) {
  const struct {
    const char* name;
    std::function<void(const ScratchDir&)> setup;
    int system_code;
  } cases[] = {
      {"a link to a file",
       [](const ScratchDir& d) {
         d.Write("elsewhere", "kept");
         stdfs::create_symlink(d / "elsewhere", d / "BULLET1.LK$");
       },
       ELOOP},
      {"a link to nothing", [](const ScratchDir& d) { stdfs::create_symlink(d / "elsewhere", d / "BULLET1.LK$"); },
       ELOOP},
      {"a folder", [](const ScratchDir& d) { stdfs::create_directories(d / "BULLET1.LK$"); }, EISDIR},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    c.setup(dir);
    const bool had_elsewhere = stdfs::exists(dir / "elsewhere");
    std::unique_ptr<FileLock> lock;
    const FileStatus status = NewPosixFileSystem()->TryLock(dir / "BULLET1.LK$", &lock);
    EXPECT_EQ(status, dos::kAccessDenied) << c.name;
    EXPECT_EQ(status.system_code(), c.system_code) << c.name;
    EXPECT_EQ(lock, nullptr) << c.name;
    EXPECT_EQ(stdfs::exists(dir / "elsewhere"), had_elsewhere) << c.name << ": the link was followed";
    if (had_elsewhere) {
      std::ifstream in(dir / "elsewhere");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept") << c.name;
    }
  }

  // Left by a run under another account and umask: neither readable nor
  // writable here.
  ScratchDir dir;
  dir.Write("BULLET1.LK$", "");
  ::chmod((dir / "BULLET1.LK$").c_str(), 0000);
  const std::vector<int> numbers = AsOrdinaryUser(dir, [&dir] {
    std::unique_ptr<FileLock> lock;
    const FileStatus status = NewPosixFileSystem()->TryLock(dir / "BULLET1.LK$", &lock);
    return std::vector<int>{status.number(), status.system_code()};
  });
  if (numbers.empty()) GTEST_SKIP() << "running as root, with no way to drop to an ordinary user";
  EXPECT_EQ(numbers, (std::vector<int>{dos::kAccessDenied, EACCES}));
}

// The descriptors this process has open, as the kernel lists them (the
// listing's own included, the same at every count).
int OpenDescriptors() {
  int open = 0;
  std::error_code ec;
  for (stdfs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec)) ++open;
  return open;
}

// A run that waits for another's lock tries it again and again (about 20
// times a second, for as long as the other run takes): a try that finds
// the lock held, or cannot make its lock file, keeps no descriptor, and a
// lock let go gives its own back.
TEST(PosixFiles, TriesAtAHeldLockKeepNoDescriptor) {
  if (!stdfs::exists("/proc/self/fd")) GTEST_SKIP() << "needs /proc";
  ScratchDir dir;
  auto files = NewPosixFileSystem();
  const int at_start = OpenDescriptors();
  std::unique_ptr<FileLock> held, tried;
  ASSERT_EQ(files->TryLock(dir / "BULLET1.LK$", &held), dos::kOk);
  const int while_held = OpenDescriptors();
  EXPECT_EQ(while_held, at_start + 1) << "the lock's own";
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(files->TryLock(dir / "BULLET1.LK$", &tried), dos::kLockViolation);
    ASSERT_EQ(files->TryLock(dir / "NODISPLAY/BULLET1.LK$", &tried), dos::kPathNotFound);
  }
  EXPECT_EQ(OpenDescriptors(), while_held) << "after 500 tries at a held lock";
  held.reset();
  EXPECT_EQ(OpenDescriptors(), at_start);
  ASSERT_EQ(files->TryLock(dir / "BULLET1.LK$", &tried), dos::kOk);
  tried.reset();
  EXPECT_EQ(OpenDescriptors(), at_start);
}

TEST(DosErrorFromErrno, MapsEachRefusalToItsDosNumber) {
  ScratchDir dir;
  const std::string in_existing = dir / "FILE";
  const std::string in_missing = dir / "NODIR/FILE";
  const struct {
    int err;
    const std::string& path;
    int dos;
  } cases[] = {
      {0, in_existing, dos::kOk},
      {ENOENT, in_existing, 2},
      {ENOENT, in_missing, 3},
      {ENOTDIR, in_existing, 3},
      {ENAMETOOLONG, in_existing, 3},
      {EMFILE, in_existing, 4},
      {ENFILE, in_existing, 4},
      {EACCES, in_existing, 5},
      {EPERM, in_existing, 5},
      {EROFS, in_existing, 5},
      {EISDIR, in_existing, 5},
      {EBUSY, in_existing, 5},
      {ETXTBSY, in_existing, 5},
      {EIO, in_existing, 5},
      {ELOOP, in_existing, 5},
      {ENOSPC, in_existing, 5},  // at a create or a rename, as on Windows
      {EDQUOT, in_existing, 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.err, c.path), c.dos) << "errno " << c.err << " for " << c.path;
  }
  EXPECT_EQ(DosErrorFromErrno(ENOENT, "FILE"), 2) << "a name in the current directory";
}

}  // namespace
}  // namespace orvanta
