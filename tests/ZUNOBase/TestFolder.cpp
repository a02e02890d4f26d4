#include "TestFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

fs::path ToFs(const ZUNOFilePath& path) {
#if defined(_WIN32)
  return fs::path(path.GetText().str());
#else
  return fs::path(path.ToUTF8());
#endif
}

}  // namespace

TestFolder::TestFolder(const std::string& utf8Name) {
  static std::atomic<unsigned> serial{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string unique = utf8Name + "-" + std::to_string(stamp) + "-" + std::to_string(serial++);
  path_ = ZUNOFilePath::GetTemporaryFolder().Join(ZUNOString::FromUTF8(unique));
  std::error_code error;
  fs::create_directories(ToFs(path_), error);
}

TestFolder::~TestFolder() {
  std::error_code error;
  fs::permissions(ToFs(path_), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(ToFs(path_), error);
}

ZUNOFilePath TestFolder::File(const std::string& utf8Name) const {
  return path_.Join(ZUNOString::FromUTF8(utf8Name));
}

std::vector<std::string> TestFolder::Entries() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(ToFs(path_), error)) {
#if defined(_WIN32)
    names.push_back(ZUNOString(entry.path().filename().wstring()).ToUTF8());
#else
    names.push_back(entry.path().filename().string());
#endif
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteWholeFile(const ZUNOFilePath& path, const std::string& bytes) {
  FILE* f = path.OpenFile("wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

bool ReadWholeFile(const ZUNOFilePath& path, std::string& bytes) {
  FILE* f = path.OpenFile("rb");
  if (!f) return false;
  bytes.clear();
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool MakeFolder(const ZUNOFilePath& path) {
#if defined(_WIN32)
  return CreateDirectoryW((L"\\\\?\\" + path.GetText().str()).c_str(), nullptr) != 0;
#else
  return ::mkdir(path.ToUTF8().c_str(), 0700) == 0;
#endif
}
