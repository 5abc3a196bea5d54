#include "platform/win32_files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32_dos_error.h"
#include "testing/file_test_support.h"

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
  // Everything is listed first and then removed once, deepest first: a
  // file that a handle left open still holds is listed while it waits to
  // go, and a removal that walked the folder again would never end.
  ~ScratchDir() {
    std::error_code ec;
    std::vector<stdfs::path> entries;
    for (stdfs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
      entries.push_back(it->path());
    }
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      ::SetFileAttributesW(entry->c_str(), FILE_ATTRIBUTE_NORMAL);
      stdfs::remove(*entry, ec);
    }
    stdfs::remove(path_, ec);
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
    FileStatus got;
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
  // The system's own code stays beside the DOS number, never shown.
  EXPECT_EQ(cases[0].got.system_code(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(cases[1].got.system_code(), ERROR_PATH_NOT_FOUND);
}

// A file left by a run that died (a crash, a power cut) holds the name of
// the temporary: the next run's create removes it and makes its own, where
// one that made it only if absent would end every later run with 5.
TEST(Win32Files, CreateReplacesWhatARunThatDiedLeft) {
  const struct {
    const char* name;
    const char* left;  // null: nothing there
  } cases[] = {{"nothing there", nullptr}, {"an empty temporary", ""}, {"half a bulletin", "Velmor BBS\r\n"}};
  for (const auto& c : cases) {
    ScratchDir dir;
    if (c.left != nullptr) dir.Write(L"BULLET1.BB$", c.left);
    auto files = NewWin32FileSystem();
    std::unique_ptr<WritableFile> out;
    ASSERT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kOk) << c.name;
    EXPECT_EQ(out->Append("new"), dos::kOk) << c.name;
    EXPECT_EQ(out->Close(), dos::kOk) << c.name;
    EXPECT_EQ(dir.Read(L"BULLET1.BB$"), "new") << c.name;
  }
}

// What a writer hands over through a named pipe is read to its end: when it
// has closed its end, the read's ERROR_BROKEN_PIPE is the end of the file,
// not a failure. It writes in pieces, with pauses, so that the reader also
// meets a pipe that is empty for a while and reads on.
TEST(Win32Files, ANamedPipeIsReadToItsEnd) {
  const std::wstring name = L"\\\\.\\pipe\\orvanta-files-" + std::to_wstring(std::random_device{}());
  const HANDLE writer_end =
      ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 512, 512, 0, nullptr);
  ASSERT_NE(writer_end, INVALID_HANDLE_VALUE) << ::GetLastError();
  auto files = NewWin32FileSystem();
  std::unique_ptr<SequentialFile> in;
  const FileStatus opened = files->OpenSequential(std::string(name.begin(), name.end()), NameMatch::kExact, &in);
  if (!opened.ok()) ::CloseHandle(writer_end);
  ASSERT_EQ(opened, dos::kOk);
  const std::string pieces[] = {"Velmor BBS\r\n", std::string(3000, 'x'), "\r\n#1 #26\r\n"};
  std::thread writer([&] {
    ::ConnectNamedPipe(writer_end, nullptr);  // the reader is there already: ERROR_PIPE_CONNECTED
    for (const std::string& piece : pieces) {
      DWORD written = 0;
      ::WriteFile(writer_end, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr);
      ::Sleep(50);
    }
    ::CloseHandle(writer_end);
  });
  EXPECT_EQ(ReadAll(*in), pieces[0] + pieces[1] + pieces[2]);
  EXPECT_EQ(in->Close(), dos::kOk);
  writer.join();
}

// Nothing is written to the user file, so it is opened to read only,
// sharing reads and writes: one marked read-only opens, and so does one
// that a node holds open to write while it lets no one else write.
TEST(Win32Files, AUserFileThatMayOnlyBeReadIsRead) {
  const struct Case {
    const char* name;
    bool read_only;
    bool held_against_writers;
  } cases[] = {
      {"marked read-only", true, false},
      {"held by a node against other writers", false, true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write(L"SFUSERS.DAT", "0123456789");
    if (c.read_only) ::SetFileAttributesW(dir.Wide(L"SFUSERS.DAT").c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE node = INVALID_HANDLE_VALUE;
    if (c.held_against_writers) {
      node = ::CreateFileW(dir.Wide(L"SFUSERS.DAT").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(node, INVALID_HANDLE_VALUE) << c.name;
    }
    auto files = NewWin32FileSystem();
    std::unique_ptr<RecordFile> records;
    ASSERT_EQ(files->OpenRecords(dir / "SFUSERS.DAT", NameMatch::kFoldCase, &records), dos::kOk) << c.name;
    char buffer[4];
    std::size_t got = 0;
    EXPECT_EQ(ReadAt(*records, 6, buffer, sizeof buffer, &got), dos::kOk) << c.name;
    EXPECT_EQ(std::string(buffer, got), "6789") << c.name;
    EXPECT_EQ(records->Close(), dos::kOk) << c.name;
    if (node != INVALID_HANDLE_VALUE) ::CloseHandle(node);
  }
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
  ASSERT_EQ(ReadAt(*records, 7, buffer, sizeof buffer, &got), dos::kOk);
  EXPECT_EQ(std::string(buffer, got), "789");
  ASSERT_EQ(ReadAt(*records, 2, buffer, sizeof buffer, &got), dos::kOk);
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

// Records what opening, replacing and locking a file hand the system, and
// fails the calls it is told to, reads, writes and closes among them; the
// others go through to the system.
class RecordingFileCalls final : public Win32FileCalls {
 public:
  struct OpenCall {
    std::wstring path;
    DWORD access, share, disposition, flags;
    HANDLE file;
  };
  // A FILE_RENAME_INFO as the system would read it from the buffer given.
  struct RenameCall {
    HANDLE file;
    FILE_INFO_BY_HANDLE_CLASS info_class;
    DWORD size, flags;
    HANDLE root;
    DWORD name_length;
    std::wstring name;  // FileNameLength bytes, as far as the buffer holds them
  };
  struct LockCall {
    DWORD flags, length_low, length_high, offset_low, offset_high;
    HANDLE event;
  };
  // A write that takes at most `most` bytes, or none when it fails so.
  struct WriteAnswer {
    DWORD most;
    unsigned long error;
  };

  // Wine refuses the rename by handle, so where it is to succeed it is
  // done as Windows 10 would, by the move it stands for.
  unsigned long by_handle_error = 0;      // every rename by handle fails so; 0 succeeds
  std::vector<unsigned long> move_errors;  // the first moves fail so, in turn
  unsigned long lock_error = 0;           // every lock fails so; 0 goes to the system
  std::wstring shown_as_link;             // a handle opened on this path is described as a reparse point
  std::function<void(const std::wstring&)> on_describe;  // told the path of each handle described
  std::vector<WriteAnswer> write_answers;  // the first writes answer so, in turn
  unsigned long flush_error = 0;          // every flush fails so; 0 goes to the system
  unsigned long next_read_error = 0;      // the next read fails so, once, reading nothing
  unsigned long next_close_error = 0;     // the next close fails so, once, the handle closed all the same
  std::vector<std::wstring> calls;        // renames, moves, pauses and locks in turn
  std::vector<OpenCall> opens;
  std::vector<RenameCall> renames;
  std::vector<LockCall> locks;

  DWORD Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
             HANDLE* file) override {
    const DWORD err = Win32FileCalls::Open(path, access, share, disposition, flags, file);
    opens.push_back({path, access, share, disposition, flags, *file});
    return err;
  }
  DWORD SetInformation(HANDLE file, FILE_INFO_BY_HANDLE_CLASS info_class, const void* info, DWORD size) override {
    const auto* rename = static_cast<const FILE_RENAME_INFO*>(info);
    constexpr DWORD kHead = offsetof(FILE_RENAME_INFO, FileName);
    const DWORD held = size < kHead ? 0 : std::min<DWORD>(rename->FileNameLength, size - kHead);
    renames.push_back({file, info_class, size, rename->Flags, rename->RootDirectory, rename->FileNameLength,
                       std::wstring(rename->FileName, held / sizeof(wchar_t))});
    calls.push_back(L"by handle " + std::to_wstring(rename->Flags));
    if (by_handle_error != 0) return by_handle_error;
    return Win32FileCalls::Move(PathOpenedAs(file), renames.back().name, MOVEFILE_REPLACE_EXISTING);
  }
  DWORD Lock(HANDLE file, DWORD flags, DWORD length_low, DWORD length_high, OVERLAPPED* at) override {
    locks.push_back({flags, length_low, length_high, at->Offset, at->OffsetHigh, at->hEvent});
    calls.push_back(L"lock");
    if (lock_error != 0) return lock_error;
    return Win32FileCalls::Lock(file, flags, length_low, length_high, at);
  }
  DWORD Move(const std::wstring& from, const std::wstring& to, DWORD flags) override {
    calls.push_back(L"move " + std::to_wstring(flags));
    if (moves_ < move_errors.size()) return move_errors[moves_++];
    return Win32FileCalls::Move(from, to, flags);
  }
  void Pause(DWORD milliseconds) override { calls.push_back(L"pause " + std::to_wstring(milliseconds)); }
  DWORD Read(HANDLE file, void* buffer, DWORD size, DWORD* read, OVERLAPPED* at) override {
    *read = 0;
    if (const DWORD err = std::exchange(next_read_error, 0); err != 0) return err;
    return Win32FileCalls::Read(file, buffer, size, read, at);
  }
  DWORD Write(HANDLE file, const void* data, DWORD size, DWORD* written) override {
    if (writes_ == write_answers.size()) return Win32FileCalls::Write(file, data, size, written);
    const WriteAnswer answer = write_answers[writes_++];
    *written = 0;
    if (answer.error != 0) return answer.error;
    return Win32FileCalls::Write(file, data, std::min(size, answer.most), written);
  }
  DWORD Flush(HANDLE file) override { return flush_error != 0 ? flush_error : Win32FileCalls::Flush(file); }
  DWORD Close(HANDLE file) override {
    const DWORD closed = Win32FileCalls::Close(file);
    const DWORD err = std::exchange(next_close_error, 0);
    return err != 0 ? err : closed;
  }
  DWORD Attributes(const std::wstring& path) override {
    const DWORD attributes = Win32FileCalls::Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || path != shown_as_link) return attributes;
    return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
  }
  // Wine shows a link in its Linux folder as the file it names, so a link
  // is seen here only as the system describes one: a reparse point.
  DWORD Describe(HANDLE file, DWORD* type, DWORD* attributes) override {
    const DWORD err = Win32FileCalls::Describe(file, type, attributes);
    if (on_describe) on_describe(PathOpenedAs(file));
    if (err == ERROR_SUCCESS && !shown_as_link.empty() && PathOpenedAs(file) == shown_as_link) {
      *attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    }
    return err;
  }

  /// The last open that gave `file`.
  const OpenCall* OpenedAs(HANDLE file) const {
    for (auto open = opens.rbegin(); open != opens.rend(); ++open) {
      if (open->file == file) return &*open;
    }
    return nullptr;
  }

 private:
  std::wstring PathOpenedAs(HANDLE file) const {
    const OpenCall* open = OpenedAs(file);
    return open == nullptr ? L"" : open->path;
  }

  std::size_t moves_ = 0;
  std::size_t writes_ = 0;
};

// A write is done only when the file holds every byte of it: the system
// may take a write in parts, and one that takes nothing, or fails for
// whatever cause, is a failed write (101) with that cause beside it, never
// a shorter file that passes for a whole bulletin.
TEST(Win32Files, AWriteIsWholeOrAFailedWrite) {
  const std::string bulletin = "Velmor BBS\r\n#1 #26\r\n";
  const struct {
    const char* name;
    std::vector<RecordingFileCalls::WriteAnswer> answers;
    int status;
    unsigned long cause;
  } cases[] = {
      {"at once", {}, dos::kOk, 0},
      {"in parts", {{5, 0}, {1, 0}, {7, 0}}, dos::kOk, 0},
      {"nothing taken", {{0, 0}}, dos::kDiskWrite, 0},
      {"a part, then nothing", {{5, 0}, {0, 0}}, dos::kDiskWrite, 0},
      {"a full disk", {{0, ERROR_DISK_FULL}}, dos::kDiskWrite, ERROR_DISK_FULL},
      {"a part, then a full disk", {{5, 0}, {0, ERROR_HANDLE_DISK_FULL}}, dos::kDiskWrite, ERROR_HANDLE_DISK_FULL},
      {"a share that went away", {{0, ERROR_NETNAME_DELETED}}, dos::kDiskWrite, ERROR_NETNAME_DELETED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    RecordingFileCalls calls;
    calls.write_answers = c.answers;
    ExpectAppendGives(*NewWin32FileSystem(&calls), dir / "BULLET1.BB$", bulletin, c.status, static_cast<int>(c.cause));
  }
}

// A file whose bytes the system could not flush to the disk is a failed
// write, whatever the cause: it must not take the place of the last one.
TEST(Win32Files, AFileThatDoesNotFlushIsAFailedWrite) {
  for (const unsigned long err : {ERROR_SUCCESS, ERROR_DISK_FULL, ERROR_IO_DEVICE, ERROR_NETNAME_DELETED}) {
    ScratchDir dir;
    RecordingFileCalls calls;
    calls.flush_error = err;
    auto files = NewWin32FileSystem(&calls);
    std::unique_ptr<WritableFile> out;
    ASSERT_EQ(files->Create(dir / "BULLET1.BB$", &out), dos::kOk) << err;
    ASSERT_EQ(out->Append("new"), dos::kOk) << err;
    const FileStatus synced = out->Sync();
    EXPECT_EQ(synced, err == ERROR_SUCCESS ? dos::kOk : dos::kDiskWrite) << err;
    EXPECT_EQ(synced.system_code(), static_cast<int>(err)) << err;
    EXPECT_EQ(out->Close(), dos::kOk) << err;
  }
}

// The run's files in `dir`, opened on `files`: a callers log and a user
// file put there, and a new display file.
void OpenRunFilesIn(const ScratchDir& dir, FileSystem& files, RunFiles* opened) {
  dir.Write(L"CALLERS.LOG", "log");
  dir.Write(L"SFUSERS.DAT", "0123456789");
  OpenRunFiles(files, dir / "CALLERS.LOG", dir / "SFUSERS.DAT", dir / "BULLET1.BB$", opened);
}

// What ReadFile's failures mean to each reader of the run: the end of the
// file (a pipe whose writer has closed its end, a read at or past the end)
// is a read of nothing; anything else is a failure with its DOS number.
TEST(Win32Files, EachReadAnswerIsTheEndOrAFailure) {
  const struct {
    const char* name;
    unsigned long answer;
    int status;
  } answers[] = {
      {"a pipe whose writer has gone", ERROR_BROKEN_PIPE, dos::kOk},
      {"the end of the file", ERROR_HANDLE_EOF, dos::kOk},
      {"a range a node has locked", ERROR_LOCK_VIOLATION, dos::kLockViolation},
      {"a share that went away", ERROR_NETNAME_DELETED, dos::kAccessDenied},
      {"refused", ERROR_ACCESS_DENIED, dos::kAccessDenied},
  };
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    ScratchDir dir;
    RecordingFileCalls calls;
    auto files = NewWin32FileSystem(&calls);
    RunFiles opened;
    ASSERT_NO_FATAL_FAILURE(OpenRunFilesIn(dir, *files, &opened));
    const int code = a.status == dos::kOk ? 0 : static_cast<int>(a.answer);
    ExpectEachReadGives(opened, [&] { calls.next_read_error = a.answer; }, a.status, code, "", "");
  }
}

// A close that fails is reported, for every kind of file the run opens:
// for a file written, it may be the last word on whether its bytes stay.
TEST(Win32Files, AFailedCloseIsReported) {
  for (const unsigned long err : {ERROR_NETNAME_DELETED, ERROR_DISK_FULL}) {
    SCOPED_TRACE(err);
    ScratchDir dir;
    RecordingFileCalls calls;
    auto files = NewWin32FileSystem(&calls);
    RunFiles opened;
    ASSERT_NO_FATAL_FAILURE(OpenRunFilesIn(dir, *files, &opened));
    ExpectEachFailedCloseReported(opened, [&] { calls.next_close_error = err; }, DosErrorFromWin32(err),
                                  static_cast<int>(err));
  }
}

// Under wine the scratch folder is a Linux folder, where another account
// of the board's group may put what no Windows folder holds: a FIFO, or a
// link to a device, which wine shows as a pipe and as a device. `command`
// (a shell command with "$0" for the Linux path of `path`) is run by the
// Linux shell that wine can start; false where there is none.
bool MakeOnLinux(const std::wstring& path, const std::string& command) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  const auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (unix_name == nullptr) return false;
  char* name = unix_name(path.c_str());
  if (name == nullptr) return false;
  std::wstring line = L"/bin/sh -c \"" + std::wstring(command.begin(), command.end()) + L"\" ";
  for (const char* c = name; *c != '\0'; ++c) line += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  ::HeapFree(::GetProcessHeap(), 0, name);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(L"/bin/sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // Wine does not wait for a Linux process: the name is looked for until it
  // is listed (wine gives it no attributes).
  for (int tries = 0; tries < 500; ++tries, ::Sleep(20)) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    ::FindClose(search);
    return true;
  }
  return false;
}

// In the display folder only a regular file is locked, read, given a
// second name or moved into a bulletin's place: whatever else another account put in its place is refused
// with 5 before anything is read or written, and nothing is left behind.
// A lock on a FIFO would hold off no other run (wine answers its lock with
// ERROR_INVALID_FUNCTION, taken for a file system without locks); a copy
// of a link's file, or a second name for it, could become the bulletin.
TEST(Win32Files, OnlyARegularFileIsLockedReadLinkedOrMovedInTheDisplayFolder) {
  enum class Kind { kRegular, kFolder, kLink, kFifo, kDevice };
  const struct {
    const char* name;
    Kind kind;
  } things[] = {
      {"a regular file", Kind::kRegular},
      {"a folder", Kind::kFolder},
      {"a link (a reparse point)", Kind::kLink},
      {"a FIFO of the Linux folder", Kind::kFifo},
      {"a link to a Linux device", Kind::kDevice},
  };
  for (const auto& t : things) {
    for (const char* name : {"BULLET1.LK$", "BULLET1.BBS"}) {
      SCOPED_TRACE(std::string(t.name) + " at " + name);
      ScratchDir dir;
      const std::wstring at = dir.Wide(std::wstring(L"DISPLAY\\") + std::wstring(name, name + 11)).wstring();
      dir.Write(L"DISPLAY\\PRIVATE", "the run's own");
      RecordingFileCalls calls;
      switch (t.kind) {
        case Kind::kRegular:
          dir.Write(L"DISPLAY\\" + std::wstring(name, name + 11), "");
          break;
        case Kind::kFolder:
          stdfs::create_directories(at);
          break;
        case Kind::kLink:
          dir.Write(L"DISPLAY\\" + std::wstring(name, name + 11), "the run's own");
          calls.shown_as_link = at;
          break;
        case Kind::kFifo:
          if (!MakeOnLinux(at, "mkfifo \\\"$0\\\"")) GTEST_SKIP() << "no Linux folder beneath";
          break;
        case Kind::kDevice:
          if (!MakeOnLinux(at, "ln -s /dev/zero \\\"$0\\\"")) GTEST_SKIP() << "no Linux folder beneath";
          break;
      }
      auto files = NewWin32FileSystem(&calls);
      std::unique_ptr<Folder> display;
      ASSERT_EQ(files->OpenFolderOf(dir / "DISPLAY\\BULLET1.LK$", &display), dos::kOk);
      const bool regular = t.kind == Kind::kRegular;
      const int refused = regular ? dos::kOk : dos::kAccessDenied;
      EXPECT_EQ(display->IsRegularFile(name), regular);
      std::unique_ptr<FileLock> lock;
      EXPECT_EQ(display->TryLock(name, &lock), refused);
      EXPECT_EQ(lock != nullptr, regular);
      lock.reset();
      std::unique_ptr<SequentialFile> text;
      EXPECT_EQ(display->OpenSequential(name, &text), refused);
      if (text != nullptr) {
        EXPECT_EQ(ReadAll(*text), "");
      }
      text.reset();
      EXPECT_EQ(display->Link(name, "BULLET1.BK$"), refused);
      EXPECT_EQ(stdfs::exists(dir.Wide(L"DISPLAY\\BULLET1.BK$")), regular) << "a second name was left";
      if (t.kind == Kind::kLink) {
        EXPECT_EQ(dir.Read(L"DISPLAY\\" + std::wstring(name, name + 11)), "the run's own") << "written through";
      }
      // Nor is it moved into a bulletin's place.
      EXPECT_EQ(display->Rename(name, "BULLET1.CLR"), refused);
      EXPECT_EQ(stdfs::exists(dir.Wide(L"DISPLAY\\BULLET1.CLR")), regular) << "moved in";
    }
  }
}

// The second name is given to the file that was looked at, or to none:
// another account that swaps the target for another file between the look
// and the link (here, as the run looks) gets no second name for its file.
TEST(Win32Files, ASecondNameIsGivenOnlyToTheFileLookedAt) {
  ScratchDir dir;
  dir.Write(L"DISPLAY\\BULLET1.BBS", "old");
  dir.Write(L"DISPLAY\\PRIVATE", "the run's own");
  RecordingFileCalls calls;
  const std::wstring target = dir.Wide(L"DISPLAY\\BULLET1.BBS").wstring();
  bool swapped = false;
  calls.on_describe = [&](const std::wstring& path) {
    if (swapped || path != target) return;
    swapped = ::MoveFileExW(target.c_str(), dir.Wide(L"DISPLAY\\OLD").c_str(), 0) &&
              ::MoveFileExW(dir.Wide(L"DISPLAY\\PRIVATE").c_str(), target.c_str(), 0);
  };
  auto files = NewWin32FileSystem(&calls);
  std::unique_ptr<Folder> display;
  ASSERT_EQ(files->OpenFolderOf(dir / "DISPLAY\\BULLET1.LK$", &display), dos::kOk);
  const FileStatus linked = display->Link("BULLET1.BBS", "BULLET1.BK$");
  if (!swapped) GTEST_SKIP() << "the target cannot be swapped while it is open here";
  EXPECT_EQ(linked, dos::kAccessDenied);
  EXPECT_FALSE(stdfs::exists(dir.Wide(L"DISPLAY\\BULLET1.BK$"))) << "the swapped-in file got a second name";
}

// The display folder is found once and held for the run: while the run
// works in it, it cannot be renamed away and another put in its place, so
// the temporaries, the renames and the lock all happen in the one folder.
TEST(Win32Files, TheDisplayFolderIsHeldForTheRun) {
  ScratchDir dir;
  dir.Write(L"DISPLAY\\BULLET1.BBS", "old");
  auto files = NewWin32FileSystem();
  std::unique_ptr<Folder> display;
  ASSERT_EQ(files->OpenFolderOf(dir / "DISPLAY\\BULLET1.LK$", &display), dos::kOk);
  std::unique_ptr<FileLock> lock;
  ASSERT_EQ(display->TryLock("BULLET1.LK$", &lock), dos::kOk);
  // Another account swaps the folder for one of its own.
  const bool moved = ::MoveFileExW(dir.Wide(L"DISPLAY").c_str(), dir.Wide(L"DISPLAY.OLD").c_str(), 0);
  EXPECT_FALSE(moved) << "the folder was renamed while the run held it";
  if (moved) stdfs::create_directories(dir.Wide(L"DISPLAY"));
  std::unique_ptr<WritableFile> out;
  ASSERT_EQ(display->Create("BULLET1.BB$", &out), dos::kOk);
  EXPECT_EQ(out->Append("new"), dos::kOk);
  EXPECT_EQ(out->Close(), dos::kOk);
  EXPECT_EQ(display->Rename("BULLET1.BB$", "BULLET1.BBS"), dos::kOk);
  EXPECT_EQ(dir.Read(moved ? L"DISPLAY.OLD\\BULLET1.BBS" : L"DISPLAY\\BULLET1.BBS"), "new");
  // Let go, the folder is the board's to rename again.
  lock.reset();
  display.reset();
  EXPECT_TRUE(moved || ::MoveFileExW(dir.Wide(L"DISPLAY").c_str(), dir.Wide(L"DISPLAY.OLD").c_str(), 0));
  // A folder that is not there, and a file where it should be, are not found.
  EXPECT_EQ(files->OpenFolderOf(dir / "NODISPLAY\\BULLET1.LK$", &display), dos::kPathNotFound);
  dir.Write(L"AFILE", "");
  EXPECT_EQ(files->OpenFolderOf(dir / "AFILE\\BULLET1.LK$", &display), dos::kPathNotFound);
}

// What each call is handed, held to what the system's documentation asks
// of it, since wine does not refuse every mistake that Windows would act
// on: the rename by handle, which wine refuses whatever it is given, names
// its target in full with the name's length in bytes, in a buffer that
// holds it, on a handle opened for DELETE; the lock takes every byte, at
// once or not at all; and each open asks for what its use needs, letting
// the BBS's nodes read, write and rename alongside.
TEST(Win32Files, EachCallIsMadeAsItsDocumentationAsks) {
  ScratchDir dir;
  dir.Write(L"WORK\\CALLERS.LOG", "");
  dir.Write(L"WORK\\SFUSERS.DAT", "");
  dir.Write(L"DISPLAY\\BULLET1.BBS", "old");
  RecordingFileCalls calls;
  auto files = NewWin32FileSystem(&calls);
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  constexpr DWORD kItself = FILE_FLAG_OPEN_REPARSE_POINT;  // a link is opened as itself, never followed
  std::unique_ptr<SequentialFile> text;
  std::unique_ptr<RecordFile> records;
  std::unique_ptr<WritableFile> out;
  std::unique_ptr<FileLock> lock;
  std::unique_ptr<Folder> display;
  const struct {
    const char* what;
    std::function<FileStatus()> call;
    std::wstring path;  // under the scratch folder
    DWORD access, share, disposition, flags;
  } opens[] = {
      {"the callers log", [&] { return files->OpenSequential(dir / "WORK\\CALLERS.LOG", NameMatch::kFoldCase, &text); },
       L"WORK\\CALLERS.LOG", GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL},
      {"the user file", [&] { return files->OpenRecords(dir / "WORK\\SFUSERS.DAT", NameMatch::kFoldCase, &records); },
       L"WORK\\SFUSERS.DAT", GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL},  // nothing is written
      // Held for the run, listing it, without letting it be renamed.
      {"the display folder", [&] { return files->OpenFolderOf(dir / "DISPLAY\\BULLET1.LK$", &display); },
       L"DISPLAY\\", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
       FILE_FLAG_BACKUP_SEMANTICS},
      {"a new display file", [&] { return display->Create("BULLET1.BB$", &out); }, L"DISPLAY\\BULLET1.BB$",
       GENERIC_WRITE, kShareAll, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | kItself},
      {"the lock file", [&] { return display->TryLock("BULLET1.LK$", &lock); }, L"DISPLAY\\BULLET1.LK$",
       GENERIC_READ | GENERIC_WRITE, kShareAll, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | kItself},
      {"the previous plain file, copied", [&] { return display->OpenSequential("BULLET1.BBS", &text); },
       L"DISPLAY\\BULLET1.BBS", GENERIC_READ, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | kItself},
      {"the target, to see whether it may be replaced", [&] { return display->CheckReplaceable("BULLET1.BBS"); },
       L"DISPLAY\\BULLET1.BBS", DELETE, kShareAll, OPEN_EXISTING, kItself},
      {"the file renamed by handle", [&] { return display->Rename("BULLET1.BB$", "BULLET1.BBS"); },
       L"DISPLAY\\BULLET1.BB$", DELETE | SYNCHRONIZE, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | kItself},
  };
  for (const auto& o : opens) {
    calls.opens.clear();
    text.reset();
    if (out != nullptr) {
      EXPECT_EQ(out->Close(), dos::kOk);
      out.reset();
    }
    EXPECT_EQ(o.call(), dos::kOk) << o.what;
    ASSERT_EQ(calls.opens.size(), 1u) << o.what;
    const auto& got = calls.opens[0];
    EXPECT_EQ(got.path, dir.Wide(o.path).wstring()) << o.what;
    EXPECT_EQ(got.access, o.access) << o.what;
    EXPECT_EQ(got.share, o.share) << o.what;
    EXPECT_EQ(got.disposition, o.disposition) << o.what;
    EXPECT_EQ(got.flags, o.flags) << o.what;
  }

  // The rename just made: FileRenameInfoEx, replacing the target as POSIX
  // does, the target named in full (no folder handle to name it from).
  ASSERT_EQ(calls.renames.size(), 1u);
  const auto& rename = calls.renames[0];
  const std::wstring target = stdfs::absolute(dir.Wide(L"DISPLAY\\BULLET1.BBS")).wstring();
  EXPECT_EQ(rename.info_class, kFileRenameInfoEx);
  EXPECT_EQ(rename.flags, static_cast<DWORD>(FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS));
  EXPECT_EQ(rename.root, nullptr);
  EXPECT_EQ(rename.name_length, target.size() * sizeof(wchar_t)) << "FileNameLength counts bytes";
  EXPECT_EQ(rename.name, target);
  EXPECT_GE(rename.size, offsetof(FILE_RENAME_INFO, FileName) + rename.name_length) << "the buffer holds the name";
  const auto* renamed = calls.OpenedAs(rename.file);
  ASSERT_NE(renamed, nullptr) << "the handle renamed was opened here";
  EXPECT_EQ(renamed->path, dir.Wide(L"DISPLAY\\BULLET1.BB$").wstring());
  EXPECT_EQ(renamed->access & DELETE, static_cast<DWORD>(DELETE)) << "a rename by handle needs DELETE access";
  EXPECT_EQ(dir.Read(L"DISPLAY\\BULLET1.BBS"), "");

  // The lock taken above: exclusive, refused at once while held, of every
  // byte a lock can name from the file's start, on a handle opened for
  // plain waiting (no event: the handle is not overlapped).
  ASSERT_EQ(calls.locks.size(), 1u);
  const auto& locked = calls.locks[0];
  EXPECT_EQ(locked.flags, static_cast<DWORD>(LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY));
  EXPECT_EQ(locked.length_low, MAXDWORD);
  EXPECT_EQ(locked.length_high, MAXDWORD);
  EXPECT_EQ(locked.offset_low, 0u);
  EXPECT_EQ(locked.offset_high, 0u);
  EXPECT_EQ(locked.event, nullptr);
}

TEST(Win32Files, ALockIsHeldUntilItsHolderGoes) {
  ScratchDir dir;
  auto files = NewWin32FileSystem();
  ExpectLockHeldUntilItsHolderGoes(*files, dir / "BULLET1.LK$");
  std::unique_ptr<FileLock> lock;
  EXPECT_EQ(files->TryLock(dir / "NODIR\\BULLET1.LK$", &lock), dos::kPathNotFound);

  // The lock covers the whole range a lock can name: another handle can
  // lock no part of the file, at its start, past its end or at the last
  // byte there is, until the run lets go.
  ASSERT_EQ(files->TryLock(dir / "BULLET1.LK$", &lock), dos::kOk);
  const HANDLE other = ::CreateFileW(dir.Wide(L"BULLET1.LK$").c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const struct {
    DWORD offset_low, offset_high, length_low, length_high;
  } ranges[] = {{0, 0, 1, 0}, {4096, 0, 1, 0}, {0xFFFFFFFF, 0, 1, 0}, {0, 1, 1, 0},
                {0xFFFFFFFE, 0xFFFFFFFF, 1, 0}, {0, 0, MAXDWORD, MAXDWORD}};
  for (const bool held : {true, false}) {
    if (!held) lock.reset();
    for (const auto& r : ranges) {
      OVERLAPPED at{};
      at.Offset = r.offset_low;
      at.OffsetHigh = r.offset_high;
      const BOOL locked = ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, r.length_low,
                                       r.length_high, &at);
      EXPECT_EQ(locked != 0, !held) << (held ? "held" : "freed") << ": " << r.offset_high << ":" << r.offset_low;
      if (locked) ::UnlockFileEx(other, 0, r.length_low, r.length_high, &at);
    }
  }
  ::CloseHandle(other);
}

// Each answer LockFileEx can give the run: held by another (tried again
// by the run), no locks on this file system (the run goes on without one),
// or a failure that ends the run. Whatever the answer, a lock not had
// keeps no handle of the lock file open.
TEST(Win32Files, EachLockAnswerHasItsDosNumber) {
  const struct {
    const char* name;
    unsigned long answer;
    int status;
  } answers[] = {
      {"held by another run", ERROR_LOCK_VIOLATION, dos::kLockViolation},
      {"held, on a handle that would wait for it", ERROR_IO_PENDING, dos::kLockViolation},
      {"a share without locks", ERROR_NOT_SUPPORTED, dos::kInvalidFunction},
      {"a redirector without locks", ERROR_INVALID_FUNCTION, dos::kInvalidFunction},
      {"a file system without the call", ERROR_CALL_NOT_IMPLEMENTED, dos::kInvalidFunction},
      {"refused", ERROR_ACCESS_DENIED, dos::kAccessDenied},
      {"a share that went away", ERROR_NETNAME_DELETED, dos::kAccessDenied},
      {"a range the file system will not take", ERROR_INVALID_PARAMETER, dos::kAccessDenied},
  };
  for (const auto& a : answers) {
    ScratchDir dir;
    RecordingFileCalls calls;
    calls.lock_error = a.answer;
    auto files = NewWin32FileSystem(&calls);
    std::unique_ptr<FileLock> lock;
    const FileStatus got = files->TryLock(dir / "BULLET1.LK$", &lock);
    EXPECT_EQ(got, a.status) << a.name;
    EXPECT_EQ(got.system_code(), static_cast<int>(a.answer)) << a.name;
    EXPECT_EQ(lock, nullptr) << a.name;
    const HANDLE alone = ::CreateFileW(dir.Wide(L"BULLET1.LK$").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE) << a.name << ": the lock file is still open";
    if (alone != INVALID_HANDLE_VALUE) ::CloseHandle(alone);
  }
}

// The rename in its parts: the POSIX rename by handle first, with its
// flags; the usual move where that is refused, with its own flags; tries
// again while a node holds the target open, and not otherwise.
TEST(Win32Files, ARenameTriesThePosixRenameThenTheMove) {
  const std::wstring posix = L"by handle 3";  // REPLACE_IF_EXISTS | POSIX_SEMANTICS
  const std::wstring move = L"move 9";        // MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
  const std::wstring pause = L"pause 10";
  struct Case {
    const char* name;
    unsigned long by_handle_error;
    std::vector<unsigned long> move_errors;
    bool target_is_folder;
    int status;
    std::vector<std::wstring> calls;  // empty: as many tries as there are
  };
  const Case cases[] = {
      {"by handle", 0, {}, false, dos::kOk, {posix}},
      {"by handle refused (FAT, before Windows 10): the move", ERROR_INVALID_PARAMETER, {}, false, dos::kOk,
       {posix, move}},
      {"a node shows the target for a moment", ERROR_ACCESS_DENIED,
       {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}, false, dos::kOk,
       {posix, move, pause, posix, move, pause, posix, move}},
      {"a folder in its place: no second try", ERROR_ACCESS_DENIED, {}, true, dos::kAccessDenied, {posix, move}},
      {"a share that is gone: no second try", ERROR_ACCESS_DENIED, {ERROR_BAD_NETPATH}, false, dos::kPathNotFound,
       {posix, move}},
      {"a node that never lets go", ERROR_ACCESS_DENIED, std::vector<unsigned long>(1000, ERROR_SHARING_VIOLATION),
       false, dos::kAccessDenied, {}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.Write(L"BULLET1.BB$", "new");
    if (c.target_is_folder) {
      stdfs::create_directories(dir.Wide(L"BULLET1.BBS"));
    } else {
      dir.Write(L"BULLET1.BBS", "old");
    }
    RecordingFileCalls calls;
    calls.by_handle_error = c.by_handle_error;
    calls.move_errors = c.move_errors;
    auto files = NewWin32FileSystem(&calls);
    EXPECT_EQ(files->Rename(dir / "BULLET1.BB$", dir / "BULLET1.BBS"), c.status) << c.name;
    if (!c.calls.empty()) {
      EXPECT_EQ(calls.calls, c.calls) << c.name;
    } else {
      EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), move), 300) << c.name << ": about three seconds";
    }
    ASSERT_FALSE(calls.renames.empty()) << c.name;
    EXPECT_EQ(calls.renames.back().name, stdfs::absolute(dir.Wide(L"BULLET1.BBS")).wstring()) << c.name;
    if (!c.target_is_folder) {
      EXPECT_EQ(dir.Read(L"BULLET1.BBS"), c.status == dos::kOk ? "new" : "old") << c.name;
    }
  }
}

// The system's calls without the pauses between tries, so that a long wait
// is had at once.
class CallsWithoutPauses final : public Win32FileCalls {
 public:
  void Pause(DWORD) override {}
};

// The handles the process has open. Wine's GetProcessHandleCount answers
// 0, so there they are found one by one: its handles are numbered densely
// from the lowest, so a long gap past the last one found ends the search.
DWORD OpenHandles() {
  DWORD count = 0;
  if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count != 0) return count;
  constexpr std::uintptr_t kGap = 4096;
  for (std::uintptr_t value = 4, last = 0; value <= last + kGap; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      last = value;
    }
  }
  return count;
}

// A run that finds the display pair's lock held tries again for as long as
// it waits, a rename or its check tries again while a node holds the
// target, and each try that fails must give back what it opened: a run
// that kept one handle a try would run out of them in a long wait.
TEST(Win32Files, TriesThatFailKeepNoHandle) {
  ScratchDir dir;
  dir.Write(L"BULLET1.BBS", "old");
  dir.Write(L"BULLET1.BB$", "new");
  CallsWithoutPauses calls;
  auto files = NewWin32FileSystem(&calls);
  std::unique_ptr<FileLock> other_run;
  ASSERT_EQ(files->TryLock(dir / "BULLET1.LK$", &other_run), dos::kOk);
  const HANDLE node = ::CreateFileW(dir.Wide(L"BULLET1.BBS").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(node, INVALID_HANDLE_VALUE);
  const DWORD before_node = OpenHandles();
  {
    const HANDLE probe = ::CreateFileW(dir.Wide(L"BULLET1.BB$").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD with_probe = OpenHandles();
    ::CloseHandle(probe);
    if (with_probe != before_node + 1) GTEST_SKIP() << "this system does not count the process's open handles";
  }
  std::unique_ptr<FileLock> lock;
  std::unique_ptr<SequentialFile> text;
  const struct {
    const char* what;
    int tries;
    std::function<FileStatus()> try_once;
    int status;
  } waits[] = {
      {"the lock, held by another run", 200, [&] { return files->TryLock(dir / "BULLET1.LK$", &lock); },
       dos::kLockViolation},
      {"the lock in a folder that is not there", 50, [&] { return files->TryLock(dir / "NODIR\\BULLET1.LK$", &lock); },
       dos::kPathNotFound},
      {"the check, while a node holds the target", 2, [&] { return files->CheckReplaceable(dir / "BULLET1.BBS"); },
       dos::kAccessDenied},
      {"the rename, while a node holds the target", 2,
       [&] { return files->Rename(dir / "BULLET1.BB$", dir / "BULLET1.BBS"); }, dos::kAccessDenied},
      {"a file that is not there", 50,
       [&] { return files->OpenSequential(dir / "ABSENT.LOG", NameMatch::kExact, &text); }, dos::kFileNotFound},
  };
  for (const auto& w : waits) {
    const DWORD before = OpenHandles();
    for (int i = 0; i < w.tries; ++i) ASSERT_EQ(w.try_once(), w.status) << w.what;
    EXPECT_EQ(OpenHandles(), before) << w.what << ": handles still open after " << w.tries << " tries";
  }
  ::CloseHandle(node);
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
      {ERROR_DISK_FULL, 5},  // at a create or a rename, as on POSIX
      {ERROR_HANDLE_DISK_FULL, 5},
      {ERROR_NOT_READY, 5},
      {ERROR_GEN_FAILURE, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(DosErrorFromWin32(c.err), c.dos) << "Win32 error " << c.err;
}

}  // namespace
}  // namespace orvanta
