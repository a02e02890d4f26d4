#include "ZUNOCleanupRegistry.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "ZUNONativePath.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <unistd.h>
#endif

namespace zuno_cleanup {
namespace {

#if defined(_WIN32)
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

// Enough for every temporary file a translation keeps at once.
constexpr int kFileSlots = 256;
// Enough for the folders a batch's running and failed conversions made.
constexpr int kFolderSlots = 1024;

// At namespace scope and zeroed when the library is loaded: a function's
// own static array of atomics is built on its first use, behind a guard that
// a signal handler must not meet (a handler that interrupts that first use
// would end the process with std::terminate instead of cleaning up).
std::atomic<NativeChar*> fileSlots[kFileSlots] = {};
std::atomic<NativeChar*> folderSlots[kFolderSlots] = {};

std::atomic<NativeChar*>* FileSlots() { return fileSlots; }

std::atomic<NativeChar*>* FolderSlots() { return folderSlots; }

NativeChar* Copy(const zuno_native::NativeString& text) {
  auto* copy = static_cast<NativeChar*>(std::malloc((text.size() + 1) * sizeof(NativeChar)));
  if (!copy) return nullptr;
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(NativeChar));
  return copy;
}

int Take(std::atomic<NativeChar*>* slots, int count, const ZUNOFilePath& path) {
  NativeChar* copy = Copy(zuno_native::ToNative(path));
  if (!copy) return -1;
  for (int i = 0; i < count; ++i) {
    NativeChar* expected = nullptr;
    if (slots[i].compare_exchange_strong(expected, copy)) return i;
  }
  std::free(copy);
  return -1;
}

void Release(std::atomic<NativeChar*>* slots, int count, int slot) {
  if (slot < 0 || slot >= count) return;
  std::free(slots[slot].exchange(nullptr));
}

bool RemoveFile(const NativeChar* name) {
#if defined(_WIN32)
  return DeleteFileW(name) != 0;
#else
  return ::unlink(name) == 0;
#endif
}

// Fails, leaving it in place, when the folder holds anything.
bool RemoveEmptyFolder(const NativeChar* name) {
#if defined(_WIN32)
  return RemoveDirectoryW(name) != 0;
#else
  return ::rmdir(name) == 0;
#endif
}

}  // namespace

int Register(const ZUNOFilePath& path) { return Take(FileSlots(), kFileSlots, path); }

void Unregister(int slot) { Release(FileSlots(), kFileSlots, slot); }

int RegisterFolder(const ZUNOFilePath& path) { return Take(FolderSlots(), kFolderSlots, path); }

void UnregisterFolder(int slot) { Release(FolderSlots(), kFolderSlots, slot); }

void RemoveAll() {
  std::atomic<NativeChar*>* files = FileSlots();
  for (int i = 0; i < kFileSlots; ++i) {
    const NativeChar* name = files[i].load();
    if (name) RemoveFile(name);
  }
  // A child may sit in any slot before or after its parent: passes go on
  // while one removes something (at most one pass per level of folders).
  std::atomic<NativeChar*>* folders = FolderSlots();
  bool removed = true;
  for (int pass = 0; removed && pass < kFolderSlots; ++pass) {
    removed = false;
    for (int i = 0; i < kFolderSlots; ++i) {
      const NativeChar* name = folders[i].load();
      if (name && RemoveEmptyFolder(name)) removed = true;
    }
  }
}

}  // namespace zuno_cleanup
