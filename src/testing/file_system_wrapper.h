#ifndef ORVANTA_TESTING_FILE_SYSTEM_WRAPPER_H_
#define ORVANTA_TESTING_FILE_SYSTEM_WRAPPER_H_

#include <memory>
#include <string>
#include <utility>

#include "platform/files.h"

namespace orvanta {

/// A folder that hands every call to another, so that a test derives from
/// it and fails or watches one call while the rest stays real. Forwards
/// every member of Folder: one added there is added here.
class FolderWrapper : public Folder {
 public:
  explicit FolderWrapper(std::unique_ptr<Folder> target) : target_(std::move(target)) {}

  FileStatus OpenSequential(const std::string& name, std::unique_ptr<SequentialFile>* file) override {
    return target_->OpenSequential(name, file);
  }
  FileStatus Create(const std::string& name, std::unique_ptr<WritableFile>* file) override {
    return target_->Create(name, file);
  }
  FileStatus Remove(const std::string& name) override { return target_->Remove(name); }
  FileStatus Rename(const std::string& from, const std::string& to) override { return target_->Rename(from, to); }
  FileStatus Link(const std::string& from, const std::string& to) override { return target_->Link(from, to); }
  FileStatus CheckReplaceable(const std::string& name) override { return target_->CheckReplaceable(name); }
  bool IsRegularFile(const std::string& name) override { return target_->IsRegularFile(name); }
  FileStatus Sync(const std::string& through) override { return target_->Sync(through); }
  FileStatus TryLock(const std::string& name, std::unique_ptr<FileLock>* lock) override {
    return target_->TryLock(name, lock);
  }
  std::string FoundName(const std::string& name) override { return target_->FoundName(name); }

 private:
  std::unique_ptr<Folder> target_;
};

/// A file system that hands every call to another (the real one, for a
/// test that meets real links, modes and owners), so that a test derives
/// from it and fails one call. A test that fails a call in the run's
/// display folder overrides OpenFolderOf and wraps the folder it gets in a
/// FolderWrapper of its own. Forwards every member of FileSystem.
class FileSystemWrapper : public FileSystem {
 public:
  /// `target` must outlive the wrapper.
  explicit FileSystemWrapper(FileSystem& target) : target_(target) {}

  FileStatus OpenSequential(const std::string& path, NameMatch match,
                            std::unique_ptr<SequentialFile>* file) override {
    return target_.OpenSequential(path, match, file);
  }
  FileStatus OpenRecords(const std::string& path, NameMatch match, std::unique_ptr<RecordFile>* file) override {
    return target_.OpenRecords(path, match, file);
  }
  FileStatus Create(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    return target_.Create(path, file);
  }
  FileStatus Remove(const std::string& path) override { return target_.Remove(path); }
  FileStatus Rename(const std::string& from, const std::string& to) override { return target_.Rename(from, to); }
  FileStatus Link(const std::string& from, const std::string& to) override { return target_.Link(from, to); }
  FileStatus CheckReplaceable(const std::string& path) override { return target_.CheckReplaceable(path); }
  FileStatus SyncFolderOf(const std::string& path) override { return target_.SyncFolderOf(path); }
  FileStatus TryLock(const std::string& path, std::unique_ptr<FileLock>* lock) override {
    return target_.TryLock(path, lock);
  }
  std::string FoundName(const std::string& path) override { return target_.FoundName(path); }
  bool IsRegularFile(const std::string& path) override { return target_.IsRegularFile(path); }
  FileStatus OpenFolderOf(const std::string& path, std::unique_ptr<Folder>* folder) override {
    return target_.OpenFolderOf(path, folder);
  }

 private:
  FileSystem& target_;
};

}  // namespace orvanta

#endif  // ORVANTA_TESTING_FILE_SYSTEM_WRAPPER_H_
