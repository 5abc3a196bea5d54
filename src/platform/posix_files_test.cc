#include "platform/posix_files.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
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
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable copy that ends
    // in a NUL.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
  }
  ~ScratchDir() {
    // With an error code remove_all reports a failure instead of throwing; an exception that left
    // a destructor would end the whole test program.
    std::error_code ec;
    stdfs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
  void Write(const std::string& relative, const std::string& contents) const {
    const stdfs::path target = stdfs::path(path_) / relative;
    // An ofstream does not make folders, so the parents of a name such as "work/callers.log" must
    // exist before it opens.
    stdfs::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary) << contents;
  }
  // Counts the top level only: "work/callers.log" adds one entry, the folder "work".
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

// DOS takes names that differ only in case for one, and a DOS program may
// open any of them: where a folder holds more than one, the sysop is told
// which the run took and which it left, once however often it looks.
TEST(PosixFiles, TellsOnceWhichOfTheNamesThatDifferOnlyInCaseItTook) {
  const struct {
    const char* name;
    std::vector<std::string> on_disk;  // each holds its own name
    std::string wanted;                // in the configuration's form
    bool in_display_folder;            // looked for as the bulletin is
    std::string told;                  // what is told of the folder, "" nothing
  } cases[] = {
      {"the exact one taken", {"SFUSERS.DAT", "sfusers.dat"}, "SFUSERS.DAT", false,
       "took SFUSERS.DAT and left sfusers.dat"},
      {"the first in byte order taken", {"sfusers.dat", "SfUsers.Dat", "sFUSERS.DAT"}, "SFUSERS.DAT", false,
       "took SfUsers.Dat and left sFUSERS.DAT, sfusers.dat"},
      {"a folder on the path", {"Sf/work.log", "sf/other"}, "SF\\work.log", false, "took Sf and left sf"},
      {"one name alone", {"callers.log"}, "CALLERS.LOG", false, ""},
      {"the bulletin", {"bullet1.bbs", "Bullet1.bbs"}, "BULLET1.BBS", true, "took Bullet1.bbs and left bullet1.bbs"},
      {"the bulletin alone", {"bullet1.bbs"}, "BULLET1.BBS", true, ""},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    for (const std::string& name : c.on_disk) dir.Write(name, name);
    if (dir.EntryCount() != c.on_disk.size()) GTEST_SKIP() << "this file system ignores the case of names";
    std::string told;
    auto files = NewPosixFileSystem([&](std::string_view line) { told += line; });
    for (int look = 0; look < 2; ++look) {
      const std::string path = dir.path() + "\\" + c.wanted;
      if (c.in_display_folder) {
        std::unique_ptr<Folder> folder;
        ASSERT_EQ(files->OpenFolderOf(path, &folder), dos::kOk) << c.name;
        folder->FoundName(c.wanted);
      } else {
        std::unique_ptr<SequentialFile> file;
        ASSERT_EQ(files->OpenSequential(path, NameMatch::kFoldCase, &file), dos::kOk) << c.name;
      }
    }
    const std::string line =
        "orvanta: in " + dir.path() + "/, " + c.told + ": names that differ only in case, which DOS takes for one\n";
    EXPECT_EQ(told, c.told.empty() ? "" : line) << c.name;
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
  // Even an exact match takes the backslashes as separators; only the case of names depends on
  // NameMatch.
  ASSERT_EQ(files->OpenSequential(dir.path() + "\\SF\\WORK\\CALLERS.LOG", NameMatch::kExact, &file), dos::kOk);
  EXPECT_EQ(ReadAll(*file), "log");

  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(files->Create(dir.path() + "\\SF\\BULLET1.BBS", &out), dos::kOk);
  EXPECT_EQ(out->Append("x"), dos::kOk);
  EXPECT_EQ(out->Close(), dos::kOk);
  // POSIX allows a backslash inside a file name, so a successful Create proves little. Looking
  // with slashes shows that the file landed in the folder SF.
  EXPECT_TRUE(stdfs::exists(dir / "SF/BULLET1.BBS"));
  EXPECT_EQ(files->Remove(dir.path() + "\\SF\\BULLET1.BBS"), dos::kOk);
  EXPECT_FALSE(stdfs::exists(dir / "SF/BULLET1.BBS"));
  // Only the separators change: the drive letter and the one at the end stay.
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

// A new file is made for the account alone and then takes the permission
// bits, the owner and the group of the file it is to replace, looked up in
// the folder it was made in, whatever the umask; no set-id or sticky bit.
// With no regular file to follow (none yet, a link) it takes the umask's.
// The group can be given only by an account in it, or by root, who gives
// the owner too.
TEST(PosixFiles, ANewFileTakesThePermissionsOfTheFileItReplaces) {
  constexpr int kNone = -1, kLink = -2;
  const struct {
    int model;  // the mode of the file replaced, or kNone, kLink
    mode_t made;
  } cases[] = {{0640, 0640}, {0604, 0604}, {0664, 0664}, {0600, 0600}, {04755, 0755},
               {02775, 0775}, {01777, 0777}, {kNone, 0600},  {kLink, 0600}};
  const mode_t umask_before = ::umask(077);
  const bool root = ::geteuid() == 0;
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
      if (root) {
        ASSERT_EQ(::chown(model.c_str(), 65534, 65534), 0);
      }
    }
    auto files = NewPosixFileSystem();
    std::unique_ptr<WritableFile> out;
    ASSERT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kOk);
    struct stat made {};
    ASSERT_EQ(::stat((dir / "BULLET1.BB$").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0600u) << "model " << std::oct << c.model << ": made wider than the account's";
    out->TakePermissionsOf("BULLET1.BBS");
    EXPECT_EQ(out->Close(), dos::kOk);
    ASSERT_EQ(::stat((dir / "BULLET1.BB$").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, c.made) << "model " << std::oct << c.model;
    if (c.model >= 0 && root) {
      EXPECT_EQ(made.st_uid, 65534u) << "model " << std::oct << c.model << ": the owner was not kept";
      EXPECT_EQ(made.st_gid, 65534u) << "model " << std::oct << c.model << ": the group was not kept";
    }
  }
  ::umask(umask_before);
}

// The system calls of a real file system, with a test's hand on some.
class ScriptedCalls : public PosixFileCalls {
 public:
  std::function<int(int fd, int operation)> lock;
  std::function<int(int fd)> sync;
  std::function<int(int fd)> sync_file_system;
  std::function<int(int dir, const char* name)> after_unlink;
  bool refuse_owner = false;
  std::vector<mode_t> created_modes;  // of every open that may create
  // A write that takes at most `most` bytes, or none when it fails so.
  struct WriteAnswer {
    std::size_t most;
    int error;
  };
  std::vector<WriteAnswer> write_answers;  // the first writes answer so, in turn
  int next_read_error = 0;                 // the next read or pread fails so, once, reading nothing
  int next_close_error = 0;                // the next close fails so, once, the descriptor closed all the same

  int OpenAt(int dir, const char* name, int flags, mode_t mode, int* fd) override {
    if (flags & O_CREAT) created_modes.push_back(mode);
    return PosixFileCalls::OpenAt(dir, name, flags, mode, fd);
  }
  int UnlinkAt(int dir, const char* name) override {
    const int err = PosixFileCalls::UnlinkAt(dir, name);
    if (after_unlink) after_unlink(dir, name);
    return err;
  }
  int Lock(int fd, int operation) override { return lock ? lock(fd, operation) : PosixFileCalls::Lock(fd, operation); }
  int Sync(int fd) override { return sync ? sync(fd) : PosixFileCalls::Sync(fd); }
  int SyncFileSystem(int fd) override {
    return sync_file_system ? sync_file_system(fd) : PosixFileCalls::SyncFileSystem(fd);
  }
  int ChangeOwner(int fd, uid_t owner, gid_t group) override {
    return refuse_owner ? EPERM : PosixFileCalls::ChangeOwner(fd, owner, group);
  }
  int Read(int fd, void* buffer, std::size_t n, std::size_t* got) override {
    *got = 0;
    if (const int err = std::exchange(next_read_error, 0); err != 0) return err;
    return PosixFileCalls::Read(fd, buffer, n, got);
  }
  int ReadAt(int fd, void* buffer, std::size_t n, off_t offset, std::size_t* got) override {
    *got = 0;
    if (const int err = std::exchange(next_read_error, 0); err != 0) return err;
    return PosixFileCalls::ReadAt(fd, buffer, n, offset, got);
  }
  int Write(int fd, const void* data, std::size_t n, std::size_t* written) override {
    if (writes_ == write_answers.size()) return PosixFileCalls::Write(fd, data, n, written);
    const WriteAnswer answer = write_answers[writes_++];
    *written = 0;
    if (answer.error != 0) return answer.error;
    return PosixFileCalls::Write(fd, data, std::min(n, answer.most), written);
  }
  int Close(int fd) override {
    const int closed = PosixFileCalls::Close(fd);
    const int err = std::exchange(next_close_error, 0);
    return err != 0 ? err : closed;
  }

 private:
  std::size_t writes_ = 0;
};

bool IsFolder(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Where the group of the file replaced cannot be given (a group the run's
// account is not in), the new file takes no group bit that the umask does
// not grant, as the group it has instead never had them.
TEST(PosixFiles, AGroupThatCannotBeGivenGetsNoBitsBeyondTheUmask) {
  const struct {
    mode_t model;
    mode_t umask;
    mode_t made;
  } cases[] = {{0664, 022, 0644}, {0664, 077, 0604}, {0660, 002, 0660}, {0644, 022, 0644}};
  for (const auto& c : cases) {
    const mode_t umask_before = ::umask(c.umask);
    ScratchDir dir;
    dir.Write("BULLET1.BBS", "old");
    ::chmod((dir / "BULLET1.BBS").c_str(), c.model);
    ScriptedCalls calls;
    calls.refuse_owner = true;
    auto files = NewPosixFileSystem(&calls);
    std::unique_ptr<WritableFile> out;
    ASSERT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kOk);
    out->TakePermissionsOf("BULLET1.BBS");
    EXPECT_EQ(out->Close(), dos::kOk);
    struct stat made {};
    ASSERT_EQ(::stat((dir / "BULLET1.BB$").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, c.made) << "model " << std::oct << c.model << ", umask " << c.umask;
    ::umask(umask_before);
  }
}

// The permissions are those of the file in the display folder as found,
// whatever case the configuration gives the folder.
// In the display folder as in a path, of the names that differ from the
// one asked only in case the first in byte order is the one found, and a
// letter's neighbour is no match.
TEST(PosixFiles, TheFolderFindsANameAsDosDoes) {
  const struct {
    std::vector<std::string> on_disk;
    const char* wanted;
    const char* found;
  } cases[] = {
      {{"bullet1.bbs", "Bullet1.Bbs", "bULLET1.BBS"}, "BULLET1.BBS", "Bullet1.Bbs"},
      {{"bullet1.bbs", "BULLET1.BBS"}, "BULLET1.BBS", "BULLET1.BBS"},
      {{"abcdefghijklmnopqrstuvwxyz"}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
      {{"BULLET`.BBS", "BULLET{.BBS"}, "BULLET@.BBS", "BULLET@.BBS"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    for (const std::string& name : c.on_disk) dir.Write("DISPLAY/" + name, name);
    if (static_cast<std::size_t>(std::distance(stdfs::directory_iterator(dir / "DISPLAY"), {})) != c.on_disk.size()) {
      GTEST_SKIP() << "this file system ignores the case of names";
    }
    auto files = NewPosixFileSystem();
    std::unique_ptr<Folder> folder;
    ASSERT_EQ(files->OpenFolderOf(dir.path() + "\\DISPLAY\\BULLET1.LK$", &folder), dos::kOk);
    EXPECT_EQ(folder->FoundName(c.wanted), c.found) << c.wanted;
  }
}

TEST(PosixFiles, ThePermissionsComeFromTheFolderAsFound) {
  ScratchDir dir;
  dir.Write("display/BULLET1.BBS", "old");
  if (stdfs::exists(dir / "DISPLAY")) GTEST_SKIP() << "this file system ignores the case of names";
  ::chmod((dir / "display/BULLET1.BBS").c_str(), 0640);
  const mode_t umask_before = ::umask(077);
  auto files = NewPosixFileSystem();
  std::unique_ptr<Folder> folder;
  ASSERT_EQ(files->OpenFolderOf(dir.path() + "\\DISPLAY\\BULLET1.LK$", &folder), dos::kOk);
  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(folder->Create("BULLET1.BB$", &out), dos::kOk);
  out->TakePermissionsOf("BULLET1.BBS");
  EXPECT_EQ(out->Close(), dos::kOk);
  struct stat made {};
  ASSERT_EQ(::stat((dir / "display/BULLET1.BB$").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, 0640u);
  ::umask(umask_before);
}

// Every file the run makes in the folder (the temporaries, the backup, the
// lock file) is made for the account alone; the lock file then opens to
// the folder's group at most, whatever the umask, never to others.
TEST(PosixFiles, FilesAreMadeForTheAccountAloneAndTheLockForTheFolderAtMost) {
  const mode_t umask_before = ::umask(0);
  ScratchDir dir;
  ScriptedCalls calls;
  auto files = NewPosixFileSystem(&calls);
  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kOk);
  std::unique_ptr<FileLock> lock;
  ASSERT_EQ(files->TryLock(dir / "BULLET1.LK$", &lock), dos::kOk);
  EXPECT_EQ(calls.created_modes, (std::vector<mode_t>{0600, 0600}));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "BULLET1.LK$").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u) << "the folder's group, which it has";
  lock.reset();

  // A lock file left wider by an earlier run of this account is narrowed.
  ::chmod((dir / "BULLET1.LK$").c_str(), 0666);
  ASSERT_EQ(files->TryLock(dir / "BULLET1.LK$", &lock), dos::kOk);
  ASSERT_EQ(::stat((dir / "BULLET1.LK$").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  lock.reset();

  // A folder of a group that the account cannot give its lock file: the
  // owner alone.
  if (::geteuid() == 0) {
    ScratchDir other;
    ASSERT_EQ(::chown(other.path().c_str(), static_cast<uid_t>(-1), 65534), 0);
    calls.refuse_owner = true;
    ASSERT_EQ(files->TryLock(other / "BULLET1.LK$", &lock), dos::kOk);
    ASSERT_EQ(::stat((other / "BULLET1.LK$").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << "a group not the folder's";
    lock.reset();

    // Root makes it the folder owner's too, who may not be in its group.
    calls.refuse_owner = false;
    ASSERT_EQ(::chown(other.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::unlink((other / "BULLET1.LK$").c_str()), 0);
    ASSERT_EQ(files->TryLock(other / "BULLET1.LK$", &lock), dos::kOk);
    ASSERT_EQ(::stat((other / "BULLET1.LK$").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << "the folder's owner";
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    lock.reset();
  }
  ::umask(umask_before);
}

// Each answer of flock: held by another, no locks on this file system (the
// run goes on without one), a cut-short call tried again, and any other a
// refusal.
TEST(PosixFiles, EachLockAnswerHasItsMeaning) {
  const struct {
    std::vector<int> answers;  // one for each call, in turn
    int dos;
  } cases[] = {
      {{0}, dos::kOk},
      {{EWOULDBLOCK}, dos::kLockViolation},
      {{ENOLCK}, dos::kInvalidFunction},
      {{EOPNOTSUPP}, dos::kInvalidFunction},
      {{ENOSYS}, dos::kInvalidFunction},
      {{EINTR, 0}, dos::kOk},
      {{EIO}, dos::kAccessDenied},
      {{EBADF}, dos::kAccessDenied},
      {{EINVAL}, dos::kAccessDenied},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    ScriptedCalls calls;
    std::size_t call = 0;
    calls.lock = [&](int, int) { return c.answers.at(std::min(call++, c.answers.size() - 1)); };
    std::unique_ptr<FileLock> lock;
    const FileStatus status = NewPosixFileSystem(&calls)->TryLock(dir / "BULLET1.LK$", &lock);
    EXPECT_EQ(status, c.dos) << "errno " << c.answers.front();
    EXPECT_EQ(lock != nullptr, c.dos == dos::kOk) << "errno " << c.answers.front();
  }
}

// The folder's names reach the disk by the folder's own sync, or, where
// the file system syncs no folder (EINVAL), by a sync of the whole file
// system through the file; a failure of the way taken is a failed write.
TEST(PosixFiles, AFolderThatCannotBeSyncedSaysSo) {
  const struct {
    const char* name;
    int folder_sync;
    int file_system_sync;
    int dos;
    int file_system_syncs;
  } cases[] = {
      {"the folder synced", 0, EIO, dos::kOk, 0},
      {"the folder's sync failing", EIO, 0, dos::kDiskWrite, 0},
      {"no folder sync here: the file system's", EINVAL, 0, dos::kOk, 1},
      {"no folder sync here, the file system's failing", EINVAL, EIO, dos::kDiskWrite, 1},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("BULLET1.BBS", "");
    ScriptedCalls calls;
    calls.sync = [&](int fd) { return IsFolder(fd) ? c.folder_sync : 0; };
    int syncs = 0;
    calls.sync_file_system = [&](int) { return ++syncs, c.file_system_sync; };
    EXPECT_EQ(NewPosixFileSystem(&calls)->SyncFolderOf(dir / "BULLET1.BBS"), c.dos) << c.name;
    EXPECT_EQ(syncs, c.file_system_syncs) << c.name;
  }
}

// A link that another account puts in the gap between the unlink of a
// create and its open is not followed: the create fails, and what the
// link names is neither made nor changed.
TEST(PosixFiles, ALinkPutInTheGapOfACreateIsNotFollowed) {
  ScratchDir dir;
  dir.Write("elsewhere", "kept");
  ScriptedCalls calls;
  calls.after_unlink = [&](int folder, const char* name) {
    const std::string target = std::string(name) == "BULLET1.BB$" ? dir / "elsewhere" : dir / "nothing";
    return ::symlinkat(target.c_str(), folder, name);
  };
  auto files = NewPosixFileSystem(&calls);
  std::unique_ptr<WritableFile> out;
  EXPECT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kAccessDenied);
  EXPECT_EQ(out, nullptr);
  std::ifstream in(dir / "elsewhere");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  EXPECT_EQ(files->Create(dir / "BULLET1.CL$", &out), dos::kAccessDenied);
  EXPECT_FALSE(stdfs::exists(dir / "nothing")) << "made through the link";
}

// A file that another account links in the gap, by a second name of its
// own file, is not opened either: the create fails and the file keeps
// its bytes.
TEST(PosixFiles, AFileLinkedInTheGapOfACreateIsNotWrittenThrough) {
  ScratchDir dir;
  dir.Write("elsewhere", "kept");
  ScriptedCalls calls;
  calls.after_unlink = [&](int folder, const char* name) {
    return ::linkat(AT_FDCWD, (dir / "elsewhere").c_str(), folder, name, 0);
  };
  auto files = NewPosixFileSystem(&calls);
  std::unique_ptr<WritableFile> out;
  EXPECT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kAccessDenied);
  if (out) {
    EXPECT_EQ(out->Append("new"), dos::kOk);
    EXPECT_EQ(out->Close(), dos::kOk);
  }
  std::ifstream in(dir / "elsewhere");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

// A file whose bytes do not reach the disk is a failed write, whatever
// the cause the system gives.
TEST(PosixFiles, AFileThatDoesNotSyncIsAFailedWrite) {
  for (const int err : {EIO, ENOSPC, EDQUOT}) {
    ScratchDir dir;
    ScriptedCalls calls;
    calls.sync = [&](int fd) { return IsFolder(fd) ? 0 : err; };
    auto files = NewPosixFileSystem(&calls);
    std::unique_ptr<WritableFile> out;
    ASSERT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kOk);
    ASSERT_EQ(out->Append("new"), dos::kOk);
    const FileStatus synced = out->Sync();
    EXPECT_EQ(synced, dos::kDiskWrite) << ::strerror(err);
    EXPECT_EQ(synced.system_code(), err) << ::strerror(err);
  }
}

// A write is done only when the file holds every byte of it: the system
// may take a write in parts, and one that takes nothing, or fails for
// whatever cause, is a failed write (101) with that cause beside it, never
// a shorter file that passes for a whole bulletin. A write broken off by
// a signal that does not stop the run is made again.
TEST(PosixFiles, AWriteIsWholeOrAFailedWrite) {
  const std::string bulletin = "Velmor BBS\r\n#1 #26\r\n";
  const struct {
    const char* name;
    std::vector<ScriptedCalls::WriteAnswer> answers;
    int status;
    int cause;
  } cases[] = {
      {"at once", {}, dos::kOk, 0},
      {"in parts", {{5, 0}, {1, 0}, {7, 0}}, dos::kOk, 0},
      {"broken off by a signal", {{5, 0}, {0, EINTR}}, dos::kOk, 0},
      {"nothing taken", {{0, 0}}, dos::kDiskWrite, 0},
      {"a part, then nothing", {{5, 0}, {0, 0}}, dos::kDiskWrite, 0},
      {"a full disk", {{0, ENOSPC}}, dos::kDiskWrite, ENOSPC},
      {"a part, then over the quota", {{5, 0}, {0, EDQUOT}}, dos::kDiskWrite, EDQUOT},
      {"the device failed", {{0, EIO}}, dos::kDiskWrite, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    ScriptedCalls calls;
    calls.write_answers = c.answers;
    ExpectAppendGives(*NewPosixFileSystem(&calls), dir / "BULLET1.BB$", bulletin, c.status, c.cause);
  }
}

// The run's files in `dir`, opened on `files`: a callers log and a user
// file put there, and a new display file.
void OpenRunFilesIn(const ScratchDir& dir, FileSystem& files, RunFiles* opened) {
  dir.Write("CALLERS.LOG", "log");
  dir.Write("SFUSERS.DAT", "0123456789");
  OpenRunFiles(files, dir / "CALLERS.LOG", dir / "SFUSERS.DAT", dir / "BULLET1.BB$", opened);
}

// What a failed read means to each reader of the run: a failure with its
// DOS number, nothing taken as read; a read broken off by a signal that
// does not stop the run is made again.
TEST(PosixFiles, EachReadAnswerIsAFailureOrTriedAgain) {
  const struct {
    const char* name;
    int answer;
    int status;
  } answers[] = {
      {"the device failed", EIO, DosErrorFromErrno(EIO, "")},
      {"a share's file that went away", ESTALE, DosErrorFromErrno(ESTALE, "")},
      {"broken off by a signal", EINTR, dos::kOk},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    ScratchDir dir;
    ScriptedCalls calls;
    auto files = NewPosixFileSystem(&calls);
    RunFiles opened;
    ASSERT_NO_FATAL_FAILURE(OpenRunFilesIn(dir, *files, &opened));
    const int code = a.status == dos::kOk ? 0 : a.answer;
    ExpectEachReadGives(opened, [&] { calls.next_read_error = a.answer; }, a.status, code, "log", "0123456789");
  }
}

// A close that fails is reported, for every kind of file the run opens:
// for a file written, on a share, it may be the last word on whether its
// bytes stay.
TEST(PosixFiles, AFailedCloseIsReported) {
  for (const int err : {EIO, ENOSPC, EDQUOT}) {
    SCOPED_TRACE(::strerror(err));
    ScratchDir dir;
    ScriptedCalls calls;
    auto files = NewPosixFileSystem(&calls);
    RunFiles opened;
    ASSERT_NO_FATAL_FAILURE(OpenRunFilesIn(dir, *files, &opened));
    ExpectEachFailedCloseReported(opened, [&] { calls.next_close_error = err; }, DosErrorFromErrno(err, ""), err);
  }
}

// A folder found once stays the folder of every later call: one swapped
// for another of the same name, or for a link, between two calls splits
// nothing.
TEST(PosixFiles, TheFolderIsFoundOnceForEveryLaterCall) {
  const struct {
    const char* name;
    std::function<void(const ScratchDir&)> swap;
  } cases[] = {
      {"a folder of the same name",
       [](const ScratchDir& d) { stdfs::create_directory(d / "DISPLAY"); }},
      {"a link to another folder",
       [](const ScratchDir& d) {
         stdfs::create_directory(d / "ELSEWHERE");
         stdfs::create_directory_symlink(d / "ELSEWHERE", d / "DISPLAY");
       }},
      {"a folder in another case", [](const ScratchDir& d) { stdfs::create_directory(d / "display"); }},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("DISPLAY/BULLET1.BBS", "old");
    auto files = NewPosixFileSystem();
    std::unique_ptr<Folder> folder;
    ASSERT_EQ(files->OpenFolderOf(dir.path() + "\\DISPLAY\\BULLET1.LK$", &folder), dos::kOk) << c.name;
    std::unique_ptr<FileLock> lock;
    ASSERT_EQ(folder->TryLock("BULLET1.LK$", &lock), dos::kOk) << c.name;
    stdfs::rename(dir / "DISPLAY", dir / "FOUND");
    c.swap(dir);

    std::unique_ptr<WritableFile> out;
    ASSERT_EQ(folder->Create("BULLET1.BB$", &out), dos::kOk) << c.name;
    EXPECT_EQ(out->Close(), dos::kOk) << c.name;
    EXPECT_EQ(folder->CheckReplaceable("BULLET1.BBS"), dos::kOk) << c.name;
    EXPECT_TRUE(folder->IsRegularFile("BULLET1.BBS")) << c.name;
    EXPECT_EQ(folder->Link("BULLET1.BBS", "BULLET1.BK$"), dos::kOk) << c.name;
    EXPECT_EQ(folder->Rename("BULLET1.BB$", "BULLET1.BBS"), dos::kOk) << c.name;
    EXPECT_EQ(folder->Remove("BULLET1.BK$"), dos::kOk) << c.name;
    EXPECT_EQ(folder->Sync("BULLET1.BBS"), dos::kOk) << c.name;
    std::unique_ptr<SequentialFile> in;
    ASSERT_EQ(folder->OpenSequential("BULLET1.BBS", &in), dos::kOk) << c.name;
    EXPECT_EQ(ReadAll(*in), "") << c.name << ": not the new file";

    std::vector<std::string> found, elsewhere;
    for (const auto& entry : stdfs::directory_iterator(dir / "FOUND")) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"BULLET1.BBS", "BULLET1.LK$"})) << c.name;
    for (const char* other : {"DISPLAY", "ELSEWHERE", "display"}) {
      if (!stdfs::is_directory(dir / other)) continue;
      EXPECT_TRUE(stdfs::is_empty(dir / other)) << c.name << ": " << other << " was written";
    }
  }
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
  // No exact name exists here, so folding finds the directory sfusers.dat, which is refused just
  // like one named exactly.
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
  // The number depends on what is missing: the last name gives file not found, a folder on the way
  // to it gives path not found.
  EXPECT_EQ(files->OpenSequential(dir / "WORK/absent", NameMatch::kFoldCase, &text), dos::kFileNotFound);
  EXPECT_EQ(files->OpenSequential(dir / "NOWORK/absent", NameMatch::kFoldCase, &text), dos::kPathNotFound);
  // WORK/present is a plain file, so a path that goes on through it counts as a bad path, not as a
  // missing file.
  EXPECT_EQ(files->OpenSequential(dir / "WORK/present/x", NameMatch::kFoldCase, &text), dos::kPathNotFound);
  EXPECT_EQ(files->Create(dir / "NODISPLAY/BULLET1.BBS", &out), dos::kPathNotFound);
  EXPECT_EQ(files->Remove(dir / "WORK/absent"), dos::kFileNotFound);
  EXPECT_EQ(files->Remove(dir / "NOWORK/absent"), dos::kPathNotFound);
}

// Beside its DOS number, a failure keeps the system's own code, which the
// lock and the tests tell causes apart by, and names the file as found on
// disk with the system's words for the cause, which the run tells the
// sysop.
TEST(PosixFiles, EachFailureKeepsTheSystemsOwnCodeAndNamesItsFile) {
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
    std::string path;
  } cases[] = {
      {"a missing file", [&] { return files->OpenSequential(dir / "WORK/absent", NameMatch::kExact, &text); },
       dos::kFileNotFound, ENOENT, dir / "WORK/absent"},
      {"a missing folder", [&] { return files->OpenSequential(dir / "NOWORK/x", NameMatch::kExact, &text); },
       dos::kPathNotFound, ENOENT, dir / "NOWORK/x"},
      {"a file taken for a folder",
       [&] { return files->OpenSequential(dir / "WORK/present/x", NameMatch::kExact, &text); },
       dos::kPathNotFound, ENOTDIR, dir / "WORK/present/x"},
      // The name as found, in another case than the one asked for.
      {"a folder opened as text",
       [&] { return files->OpenSequential(dir / "WORK/FOLDER", NameMatch::kFoldCase, &text); },
       dos::kAccessDenied, EISDIR, dir / "WORK/folder"},
      {"a folder opened as records",
       [&] { return files->OpenRecords(dir / "work\\folder", NameMatch::kExact, &records); },
       dos::kAccessDenied, EISDIR, dir / "WORK/folder"},
      {"a missing file removed", [&] { return files->Remove(dir / "WORK/absent"); }, dos::kFileNotFound, ENOENT,
       dir / "WORK/absent"},
      {"a folder to be replaced", [&] { return files->CheckReplaceable(dir / "WORK/folder"); }, dos::kAccessDenied,
       EISDIR, dir / "WORK/folder"},
      {"a lock in a missing folder", [&] { return files->TryLock(dir / "NOWORK/BULLET1.LK$", &lock); },
       dos::kPathNotFound, ENOENT, dir / "NOWORK/BULLET1.LK$"},
  };
  for (const auto& c : cases) {
    const FileStatus status = c.call();
    EXPECT_EQ(status.number(), c.dos) << c.name;
    EXPECT_EQ(status.system_code(), c.system_code) << c.name;
    EXPECT_EQ(status.path(), c.path) << c.name;
    EXPECT_EQ(status.reason(), std::strerror(c.system_code)) << c.name;
    EXPECT_EQ(status.hint(), "") << c.name;
  }
  EXPECT_EQ(FileStatus(dos::kAccessDenied, EACCES), FileStatus(dos::kAccessDenied, EROFS))
      << "statuses are the same failure when the run reports the same number";
}

// What AsOrdinaryUser gives for a probe that was still waiting after ten
// seconds, in an open of a pipe say.
constexpr int kHung = -999;

// Runs `probe` in a child process and gives back the numbers it returns,
// or {kHung}: as this account or, when the tests run as root (who may
// write to any file), as the unprivileged "nobody", with `dir` handed to
// that user. Empty when the child could not drop its privileges.
std::vector<int> AsOrdinaryUser(const ScratchDir& dir, const std::function<std::vector<int>()>& probe) {
  constexpr uid_t kNobody = 65534;
  const bool drop = ::geteuid() == 0;
  if (drop) {
    ::lchown(dir.path().c_str(), kNobody, kNobody);
    for (const auto& entry : stdfs::recursive_directory_iterator(dir.path())) {
      ::lchown(entry.path().c_str(), kNobody, kNobody);
    }
  }
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(1);
    ::alarm(10);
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
  if (pid > 0 && WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return {kHung};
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
  // Two links mean both names lead to one file; a copy would leave the count at 1.
  EXPECT_EQ(stdfs::hard_link_count(dir / "BULLET1.BBS"), 2u);
  EXPECT_EQ(files->Link(dir / "BULLET1.BBS", dir / "BULLET1.BK$"), dos::kAccessDenied) << "the name is taken";
  EXPECT_EQ(files->Link(dir / "absent", dir / "other"), dos::kFileNotFound);

  EXPECT_EQ(files->CheckReplaceable(dir / "BULLET1.BBS"), dos::kOk);
  // A missing target is fine, since a rename can simply create the name.
  EXPECT_EQ(files->CheckReplaceable(dir / "absent"), dos::kOk);
  EXPECT_EQ(files->CheckReplaceable(dir / "BULLET1.CLR"), dos::kAccessDenied);
}

// The folder of a file is synced, with a backslash as with a slash; one
// that may be written but not read cannot be opened to sync, and its
// names go to the disk with its whole file system, through the file.
TEST(PosixFiles, SyncsTheFolderOfAFile) {
  ScratchDir dir;
  dir.Write("DISPLAY/BULLET1.BBS", "");
  dir.Write("DROPBOX/BULLET1.BBS", "");
  ::chmod((dir / "DROPBOX").c_str(), 0300);
  const std::vector<int> numbers = AsOrdinaryUser(dir, [&dir] {
    ScriptedCalls calls;
    int file_system_syncs = 0;
    calls.sync_file_system = [&](int fd) { return ++file_system_syncs, calls.PosixFileCalls::SyncFileSystem(fd); };
    auto files = NewPosixFileSystem(&calls);
    std::vector<int> numbers{files->SyncFolderOf(dir / "DISPLAY/BULLET1.BBS").number(),
                             files->SyncFolderOf(dir / "DISPLAY\\BULLET1.BBS").number(), file_system_syncs};
    numbers.push_back(files->SyncFolderOf(dir / "DROPBOX/BULLET1.BBS").number());
    numbers.push_back(file_system_syncs);
    numbers.push_back(files->SyncFolderOf(dir / "NODISPLAY/BULLET1.BBS").number());
    return numbers;
  });
  if (numbers.empty()) GTEST_SKIP() << "running as root, with no way to drop to an ordinary user";
  EXPECT_EQ(numbers, (std::vector<int>{dos::kOk, dos::kOk, 0, dos::kOk, 1, dos::kDiskWrite}))
      << "two folders synced, none by the file system; the write-only one, by the file system; a missing one";
  EXPECT_EQ(NewPosixFileSystem()->SyncFolderOf("BULLET1.BBS"), dos::kOk) << "the current folder";
}

// In the display folder only a regular file is read or locked: a link, a
// pipe (even one that another account made read-only, where a run would
// wait in the open), a folder or a device in its place is refused with the
// number of a refused open, at once, and what a link names is not read.
TEST(PosixFiles, OnlyARegularFileIsReadOrLockedInTheFolder) {
  const struct {
    const char* name;
    std::function<void(const ScratchDir&, const std::string&)> put;
  } kinds[] = {
      {"a regular file", [](const ScratchDir& d, const std::string& at) { d.Write(at, ""); }},
      {"a link to a file",
       [](const ScratchDir& d, const std::string& at) { stdfs::create_symlink(d / "PRIVATE", d / at); }},
      {"a link to a device",
       [](const ScratchDir& d, const std::string& at) { stdfs::create_symlink("/dev/zero", d / at); }},
      {"a pipe", [](const ScratchDir& d, const std::string& at) { ::mkfifo((d / at).c_str(), 0444); }},
      {"a folder", [](const ScratchDir& d, const std::string& at) { stdfs::create_directory(d / at); }},
  };
  for (const auto& kind : kinds) {
    ScratchDir dir;
    dir.Write("PRIVATE", "private");
    ::chmod((dir / "PRIVATE").c_str(), 0600);
    kind.put(dir, "BULLET1.BBS");
    kind.put(dir, "BULLET1.LK$");
    const std::vector<int> numbers = AsOrdinaryUser(dir, [&dir] {
      auto files = NewPosixFileSystem();
      std::unique_ptr<Folder> folder;
      if (!files->OpenFolderOf(dir / "BULLET1.LK$", &folder).ok()) return std::vector<int>{};
      std::unique_ptr<SequentialFile> in;
      std::unique_ptr<FileLock> lock;
      return std::vector<int>{folder->OpenSequential("BULLET1.BBS", &in).number(),
                              folder->IsRegularFile("BULLET1.BBS"),
                              folder->TryLock("BULLET1.LK$", &lock).number()};
    });
    if (numbers.empty()) GTEST_SKIP() << "running as root, with no way to drop to an ordinary user";
    const bool regular = std::string(kind.name) == "a regular file";
    const int refused = regular ? dos::kOk : dos::kAccessDenied;
    EXPECT_EQ(numbers, (std::vector<int>{refused, regular, refused})) << kind.name << ": read, regular, lock";
  }
}

// The lock belongs to the open lock file, so it holds off a second taker
// in this process as it does another process; the file stays when it goes.
TEST(PosixFiles, ALockIsHeldUntilItsHolderGoes) {
  ScratchDir dir;
  auto files = NewPosixFileSystem();
  ExpectLockHeldUntilItsHolderGoes(*files, dir / "BULLET1.LK$");
  std::unique_ptr<FileLock> first;
  // A missing folder has its own number, so it is not taken for a lock that someone else holds.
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
  // The DOS numbers are written out, so a changed constant would show up here. ENOENT alone is
  // ambiguous, and the path settles it: FILE is absent in both, but its folder exists in the first
  // (2) and not in the second (3). `path` is a reference, so the two strings must outlive the
  // table.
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

// A DOS drive is a folder or a link of its name in the current folder; a
// path on a drive that has neither gets a hint at it, and only such a path.
TEST(DriveHint, NamesADriveThatHasNoFolderHere) {
  ASSERT_FALSE(stdfs::exists("Q:")) << "the test's current folder holds a Q:";
  const struct {
    int err;
    const char* path;
    std::string hint;
  } cases[] = {
      {ENOENT, "Q:/SF/WORK/SFUSERS.DAT", "no folder or link Q: in the current folder stands for the drive Q:"},
      {ENOTDIR, "q:/x", "no folder or link q: in the current folder stands for the drive q:"},
      {EACCES, "Q:/SF/WORK/SFUSERS.DAT", ""},  // the drive is there, or the error would differ
      {ENOENT, "Q:SFUSERS.DAT", ""},           // a name in the current folder
      {ENOENT, "WORK/SFUSERS.DAT", ""},
      {ENOENT, "1:/x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveHint(c.err, c.path), c.hint) << c.path;
}

}  // namespace
}  // namespace orvanta
