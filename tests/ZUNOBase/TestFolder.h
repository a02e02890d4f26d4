#ifndef ZUNO_TESTS_TEST_FOLDER_H
#define ZUNO_TESTS_TEST_FOLDER_H

#include <string>
#include <vector>

#include "ZUNOFilePath.h"

// A fresh empty folder under the system's temporary folder, removed with
// everything in it when the test ends.
class TestFolder {
 public:
  explicit TestFolder(const std::string& utf8Name = "zuno-base-test");
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const ZUNOFilePath& Path() const { return path_; }
  ZUNOFilePath File(const std::string& utf8Name) const;
  // Names of the entries inside the folder (UTF-8), sorted.
  std::vector<std::string> Entries() const;

 private:
  ZUNOFilePath path_;
};

// Whole-file helpers through the library's own paths.
bool WriteWholeFile(const ZUNOFilePath& path, const std::string& bytes);
bool ReadWholeFile(const ZUNOFilePath& path, std::string& bytes);
// Makes one folder (its parent must be there), in the long-path form on
// Windows; `path` is absolute.
bool MakeFolder(const ZUNOFilePath& path);

#endif
