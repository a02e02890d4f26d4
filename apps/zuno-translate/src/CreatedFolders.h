#ifndef ZUNO_TRANSLATE_CREATED_FOLDERS_H
#define ZUNO_TRANSLATE_CREATED_FOLDERS_H

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// The folders a batch makes for its outputs. Those still empty when the batch
// ends (their conversions failed, or a signal stopped the batch) are removed,
// deepest first. A folder that was there before, or that holds anything, is
// never removed.
class CreatedFolders {
 public:
  // For a folder not made for one job's output (the batch's output folder).
  static constexpr size_t kNoJob = static_cast<size_t>(-1);

  CreatedFolders() = default;
  ~CreatedFolders();
  CreatedFolders(const CreatedFolders&) = delete;
  CreatedFolders& operator=(const CreatedFolders&) = delete;

  // Makes `folder` and its missing parents for the output of job `job`; false
  // with `error` naming the folder.
  bool Create(const std::string& folder, size_t job, std::string& error);
  // Job `job` wrote its output: the folders made for it hold it, so a signal
  // need not look at them any more.
  void Filled(size_t job);
  // Removes the empty ones now (children before parents).
  void RemoveEmpty();

 private:
  struct Folder {
    std::string path;
    int watch;  // the signal cleanup's slot, -1 when not watched
  };
  std::vector<Folder> folders_;  // in the order made, so parents come first
  std::unordered_map<size_t, std::vector<size_t>> byJob_;
};

#endif
