#include "CreatedFolders.h"

#include "Platform.h"
#include "ZUNOFilePath.h"
#include "ZUNOSignalCleanup.h"

CreatedFolders::~CreatedFolders() { RemoveEmpty(); }

bool CreatedFolders::Create(const std::string& folder, size_t job, std::string& error) {
  // A batch stopped between making a folder and watching it would leave it.
  const StopSignalsHeld held;
  std::vector<std::string> made;
  const bool created = CreateFolders(folder, error, &made);
  for (std::string& path : made) {
    const int watch = ZUNOSignalCleanup::WatchFolder(ZUNOFilePath(path.c_str()));
    if (job != kNoJob) byJob_[job].push_back(folders_.size());
    folders_.push_back({std::move(path), watch});
  }
  return created;
}

void CreatedFolders::Filled(size_t job) {
  auto found = byJob_.find(job);
  if (found == byJob_.end()) return;
  for (size_t index : found->second) {
    ZUNOSignalCleanup::ForgetFolder(folders_[index].watch);
    folders_[index].watch = -1;
  }
  byJob_.erase(found);
}

void CreatedFolders::RemoveEmpty() {
  // A child is always made after its parent.
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
    RemoveEmptyFolder(folder->path);
    ZUNOSignalCleanup::ForgetFolder(folder->watch);
  }
  folders_.clear();
  byJob_.clear();
}
