#include "platform/win32_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "platform/dos_error.h"
#include "platform/file_test_support.h"

namespace orvanta {
namespace {
namespace stdfs = std::filesystem;

// A fresh folder for one test, removed with everything in it. Its path is
// given as the BBS would write it: a drive letter and backslashes.
class ScratchDir {
 public:
  ScratchDir()
      : path_(stdfs::temp_directory_path() / ("orvanta-files-" + std::to_string(std::random_device{}()))) {
    stdfs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    for (const auto& entry : stdfs::recursive_directory_iterator(path_, ec)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    stdfs::remove_all(path_, ec);
  }
  /// `relative` (backslashes) inside the folder, as a code page 437 path.
  std::string operator/(const std::string& relative) const { return path_.string() + "\\" + relative; }
  stdfs::path Wide(const std::wstring& relative) const { return path_ / relative; }
  void Write(const std::wstring& relative, const std::string& contents) const {
    stdfs::create_directories(Wide(relative).parent_path());
    std::ofstream(Wide(relative), std::ios::binary) << contents;
  }
  std::string Read(const std::wstring& relative) const {
    std::ifstream in(Wide(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  stdfs::path path_;
};

TEST(Win32Files, PathBytesAreCodePage437) {
  EXPECT_EQ(WidePath("C:\\SF\\WORK\\"), L"C:\\SF\\WORK\\");
  EXPECT_EQ(WidePath("D:\\M\x81SIK\\B\x9C" "LLET1"), L"D:\\M\u00FCSIK\\B\u00A3LLET1");
  EXPECT_EQ(WidePath("\xB1\xDB\xFB"), L"\u2592\u2588\u221A");
  // A control byte stays one, so that the file system refuses the name.
  EXPECT_EQ(WidePath("A\x01" "B"), std::wstring(L"A\x01" L"B"));
}

TEST(Win32Files, OpensWritesAndRemovesByTheBbsPath) {
  ScratchDir dir;
  dir.Write(L"SF\\WORK\\callers.log", "log");
  auto files = NewWin32FileSystem();
  std::unique_ptr<SequentialFile> text;
  // The file system ignores case by itself, exact match asked or not.
  for (const NameMatch match : {NameMatch::kExact, NameMatch::kFoldCase}) {
    ASSERT_EQ(files->OpenSequential(dir / "SF\\WORK\\CALLERS.LOG", match, &text), dos::kOk);
    EXPECT_EQ(ReadAll(*text), "log");
    EXPECT_EQ(text->Close(), dos::kOk);
  }

  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(files->Create(dir / "SF\\M\x81SIK.BBS", &out), dos::kOk);
  EXPECT_EQ(out->Append("new"), dos::kOk);
  EXPECT_EQ(out->Sync(), dos::kOk);
  EXPECT_EQ(out->Close(), dos::kOk);
  EXPECT_EQ(dir.Read(L"SF\\M\u00FCSIK.BBS"), "new");
  EXPECT_EQ(files->Remove(dir / "SF\\M\x81SIK.BBS"), dos::kOk);
  EXPECT_FALSE(stdfs::exists(dir.Wide(L"SF\\M\u00FCSIK.BBS")));
}

TEST(Win32Files, RefusalsHaveTheirDosNumbers) {
  ScratchDir dir;
  dir.Write(L"WORK\\present", "");
  stdfs::create_directories(dir.Wide(L"KELVARO.CFG"));
  auto files = NewWin32FileSystem();
  std::unique_ptr<SequentialFile> text;
  std::unique_ptr<RecordFile> records;
  std::unique_ptr<WritableFile> out;
  const struct {
    const char* what;
    int got;
    int error;
  } cases[] = {
      {"missing file", files->OpenSequential(dir / "WORK\\absent", NameMatch::kFoldCase, &text), 2},
      {"missing folder", files->OpenSequential(dir / "NOWORK\\absent", NameMatch::kFoldCase, &text), 3},
      {"a file as a folder", files->OpenSequential(dir / "WORK\\present\\x", NameMatch::kFoldCase, &text), 3},
      {"a drive that is not there", files->OpenSequential("\\\\?\\Q:\\NOWHERE\\KELVARO.CFG", NameMatch::kExact, &text), 3},
      {"create in a missing folder", files->Create(dir / "NODISPLAY\\BULLET1.BBS", &out), 3},
      {"remove a missing file", files->Remove(dir / "WORK\\absent"), 2},
      {"remove in a missing folder", files->Remove(dir / "NOWORK\\absent"), 3},
      {"directory read as text", files->OpenSequential(dir / "KELVARO.CFG", NameMatch::kFoldCase, &text), 5},
      {"directory read as records", files->OpenRecords(dir / "KELVARO.CFG", NameMatch::kFoldCase, &records), 5},
      {"directory created over", files->Create(dir / "KELVARO.CFG", &out), 5},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error) << c.what;
}

// The user file is opened for writing too, so a read-only one is refused.
TEST(Win32Files, AReadOnlyUserFileIsRefused) {
  ScratchDir dir;
  dir.Write(L"SFUSERS.DAT", "");
  ::SetFileAttributesW(dir.Wide(L"SFUSERS.DAT").c_str(), FILE_ATTRIBUTE_READONLY);
  const HANDLE writer = ::CreateFileW(dir.Wide(L"SFUSERS.DAT").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writer != INVALID_HANDLE_VALUE) {
    ::CloseHandle(writer);
    GTEST_SKIP() << "this system writes to read-only files (wine run as root)";
  }
  auto files = NewWin32FileSystem();
  std::unique_ptr<RecordFile> records;
  std::unique_ptr<SequentialFile> text;
  EXPECT_EQ(files->OpenRecords(dir / "SFUSERS.DAT", NameMatch::kFoldCase, &records), dos::kAccessDenied);
  EXPECT_EQ(files->OpenSequential(dir / "SFUSERS.DAT", NameMatch::kFoldCase, &text), dos::kOk);
}

// The read-ahead itself is shared (read_ahead_test.cc); here the
// positioned read and the size beneath it.
TEST(Win32Files, RecordsAreReadWhereAsked) {
  ScratchDir dir;
  dir.Write(L"SFUSERS.DAT", "0123456789");
  auto files = NewWin32FileSystem();
  std::unique_ptr<RecordFile> records;
  ASSERT_EQ(files->OpenRecords(dir / "SFUSERS.DAT", NameMatch::kExact, &records), dos::kOk);
  std::int64_t size = 0;
  ASSERT_EQ(records->Size(&size), dos::kOk);
  EXPECT_EQ(size, 10);
  char buffer[4];
  std::size_t got = 0;
  ASSERT_EQ(records->ReadAt(7, buffer, sizeof buffer, &got), dos::kOk);
  EXPECT_EQ(std::string(buffer, got), "789");
  ASSERT_EQ(records->ReadAt(2, buffer, sizeof buffer, &got), dos::kOk);
  EXPECT_EQ(std::string(buffer, got), "2345");
  EXPECT_EQ(records->Close(), dos::kOk);
}

// What the display pair does to install a bulletin: the way back made by a
// link, the target replaced while a node reads it, and the checks first.
TEST(Win32Files, ReplacesTargetsInOneStepWhileTheyAreRead) {
  ScratchDir dir;
  dir.Write(L"BULLET1.BBS", "old");
  dir.Write(L"BULLET1.BB$", "new");
  stdfs::create_directories(dir.Wide(L"BULLET1.CLR"));
  dir.Write(L"LOCKED.BBS", "kept");
  ::SetFileAttributesW(dir.Wide(L"LOCKED.BBS").c_str(), FILE_ATTRIBUTE_READONLY);
  auto files = NewWin32FileSystem();

  EXPECT_EQ(files->CheckReplaceable(dir / "BULLET1.BBS"), dos::kOk);
  EXPECT_EQ(files->CheckReplaceable(dir / "ABSENT.BBS"), dos::kOk);
  EXPECT_EQ(files->CheckReplaceable(dir / "NODIR\\BULLET1.BBS"), dos::kOk) << "the rename reports it";
  EXPECT_EQ(files->CheckReplaceable(dir / "BULLET1.CLR"), dos::kAccessDenied);
  EXPECT_EQ(files->CheckReplaceable(dir / "LOCKED.BBS"), dos::kAccessDenied);

  ASSERT_EQ(files->Link(dir / "BULLET1.BBS", dir / "BULLET1.BK$"), dos::kOk);
  EXPECT_NE(files->Link(dir / "BULLET1.BBS", dir / "BULLET1.BK$"), dos::kOk) << "the second name exists";
  // A node shows the bulletin for a moment, without letting it be
  // replaced meanwhile; the check and the rename wait for it.
  for (const bool check_first : {true, false}) {
    const HANDLE node = ::CreateFileW(dir.Wide(L"BULLET1.BBS").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(node, INVALID_HANDLE_VALUE);
    std::thread shown([node] {
      ::Sleep(200);
      ::CloseHandle(node);
    });
    if (check_first) {
      EXPECT_EQ(files->CheckReplaceable(dir / "BULLET1.BBS"), dos::kOk);
    } else {
      EXPECT_EQ(files->Rename(dir / "BULLET1.BB$", dir / "BULLET1.BBS"), dos::kOk);
    }
    shown.join();
  }
  EXPECT_EQ(dir.Read(L"BULLET1.BBS"), "new");
  EXPECT_EQ(dir.Read(L"BULLET1.BK$"), "old");
  EXPECT_FALSE(stdfs::exists(dir.Wide(L"BULLET1.BB$")));
  EXPECT_EQ(files->Rename(dir / "BULLET1.BK$", dir / "BULLET1.CLR"), dos::kAccessDenied);
  EXPECT_EQ(files->Rename(dir / "ABSENT.BB$", dir / "BULLET1.BBS"), dos::kFileNotFound);
}

// A node that keeps the target open is found before anything moves.
TEST(Win32Files, ATargetThatANodeKeepsOpenIsNotReplaceable) {
  ScratchDir dir;
  dir.Write(L"BULLET1.BBS", "old");
  auto files = NewWin32FileSystem();
  const HANDLE node = ::CreateFileW(dir.Wide(L"BULLET1.BBS").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(node, INVALID_HANDLE_VALUE);
  EXPECT_EQ(files->CheckReplaceable(dir / "BULLET1.BBS"), dos::kAccessDenied);
  ::CloseHandle(node);
  EXPECT_EQ(files->CheckReplaceable(dir / "BULLET1.BBS"), dos::kOk);
}

TEST(Win32Files, ALockIsHeldUntilItsHolderGoes) {
  ScratchDir dir;
  auto files = NewWin32FileSystem();
  ExpectLockHeldUntilItsHolderGoes(*files, dir / "BULLET1.LK$");
  std::unique_ptr<FileLock> lock;
  EXPECT_EQ(files->TryLock(dir / "NODIR\\BULLET1.LK$", &lock), dos::kPathNotFound);
}

// Every row of the table, and a few codes that fall to its default.
TEST(DosErrorFromWin32, KeepsTheDosNumbersAndMapsTheRest) {
  const struct {
    unsigned long err;
    int dos;
  } cases[] = {
      {ERROR_SUCCESS, 0},
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_INVALID_DRIVE, 3},
      {ERROR_INVALID_NAME, 3},
      {ERROR_BAD_PATHNAME, 3},
      {ERROR_FILENAME_EXCED_RANGE, 3},
      {ERROR_DIRECTORY, 3},
      {ERROR_REM_NOT_LIST, 3},
      {ERROR_BAD_NETPATH, 3},
      {ERROR_DEV_NOT_EXIST, 3},
      {ERROR_BAD_NET_NAME, 3},
      {ERROR_NO_NET_OR_BAD_PATH, 3},
      {ERROR_NETWORK_UNREACHABLE, 3},
      {ERROR_HOST_UNREACHABLE, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_NETWORK_ACCESS_DENIED, 5},
      {ERROR_PRIVILEGE_NOT_HELD, 5},
      {ERROR_CANT_ACCESS_FILE, 5},
      {ERROR_DELETE_PENDING, 5},
      {ERROR_SHARING_VIOLATION, 5},
      {ERROR_ALREADY_EXISTS, 5},
      {ERROR_FILE_EXISTS, 5},
      {ERROR_WRITE_PROTECT, 5},
      {ERROR_LOCK_VIOLATION, dos::kLockViolation},
      {ERROR_DISK_FULL, 101},
      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_NOT_READY, 5},
      {ERROR_GEN_FAILURE, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(DosErrorFromWin32(c.err), c.dos) << "Win32 error " << c.err;
}

}  // namespace
}  // namespace orvanta
