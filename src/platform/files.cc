#include "platform/files.h"

#include <utility>

namespace orvanta {
namespace {

// The folder's calls as the file system's own on each path: right where
// the file system finds the folder the same way at every call.
class PathFolder final : public Folder {
 public:
  PathFolder(FileSystem& fs, std::string prefix) : fs_(fs), prefix_(std::move(prefix)) {}

  FileStatus OpenSequential(const std::string& name, std::unique_ptr<SequentialFile>* file) override {
    if (!fs_.IsRegularFile(At(name))) return FileStatus(dos::kAccessDenied, 0, At(name), "not a regular file");
    return fs_.OpenSequential(At(name), NameMatch::kExact, file);
  }
  FileStatus Create(const std::string& name, std::unique_ptr<WritableFile>* file) override {
    return fs_.Create(At(name), file);
  }
  FileStatus Remove(const std::string& name) override { return fs_.Remove(At(name)); }
  FileStatus Rename(const std::string& from, const std::string& to) override {
    return fs_.Rename(At(from), At(to));
  }
  FileStatus Link(const std::string& from, const std::string& to) override { return fs_.Link(At(from), At(to)); }
  FileStatus CheckReplaceable(const std::string& name) override { return fs_.CheckReplaceable(At(name)); }
  bool IsRegularFile(const std::string& name) override { return fs_.IsRegularFile(At(name)); }
  FileStatus Sync(const std::string& through) override { return fs_.SyncFolderOf(At(through)); }
  FileStatus TryLock(const std::string& name, std::unique_ptr<FileLock>* lock) override {
    return fs_.TryLock(At(name), lock);
  }
  // FoundName keeps the folders as given, so the prefix is the same.
  std::string FoundName(const std::string& name) override { return fs_.FoundName(At(name)).substr(prefix_.size()); }

 private:
  std::string At(const std::string& name) const { return prefix_ + name; }

  FileSystem& fs_;
  std::string prefix_;
};

}  // namespace

std::unique_ptr<Folder> NewPathFolder(FileSystem& fs, std::string prefix) {
  return std::make_unique<PathFolder>(fs, std::move(prefix));
}

FileStatus FileSystem::OpenFolderOf(const std::string& path, std::unique_ptr<Folder>* folder) {
  *folder = NewPathFolder(*this, path.substr(0, path.find_last_of("\\/") + 1));
  return dos::kOk;
}

}  // namespace orvanta
