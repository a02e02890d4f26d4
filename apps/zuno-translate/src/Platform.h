#ifndef ZUNO_TRANSLATE_PLATFORM_H
#define ZUNO_TRANSLATE_PLATFORM_H

#include <cstddef>
#include <string>
#include <vector>

// The few system calls the translator itself makes: its own file, whether
// stderr is a terminal, and worker processes for batches.

// The full path of the running executable (UTF-8), empty when unknown.
std::string ExecutablePath();
// True when standard error goes to a terminal (progress lines go there).
bool StandardErrorIsTerminal();

// Creates `folder` and its missing parents; false with `error` naming it.
bool CreateFolders(const std::string& folder, std::string& error);
// True when `output` exists and was modified after `input` (which exists).
bool IsNewerThan(const std::string& output, const std::string& input);
// The size of a file in bytes, 0 when it cannot be read.
unsigned long long FileSizeOf(const std::string& path);

// A worker of a batch ends when the batch does, however the batch ended
// (on Linux: a signal from the kernel when the parent goes).
void EndWithParent();

// The most worker processes a pool runs at once (Windows waits on at most
// 64 handles in one call).
#if defined(_WIN32)
constexpr size_t kMaxWorkers = 64;
#else
constexpr size_t kMaxWorkers = 256;
#endif

// Runs worker processes, several at a time. Each child inherits stdout and
// stderr. Unfinished children are waited for when the pool goes. The
// children stop with the pool's process: on Windows they belong to a job
// object that ends them when this process ends; on POSIX systems a signal
// that ends this process (SIGINT, SIGTERM, SIGHUP) is passed on to them,
// and this process waits for them before it goes.
class ProcessPool {
 public:
  ProcessPool() = default;
  ~ProcessPool();
  ProcessPool(const ProcessPool&) = delete;
  ProcessPool& operator=(const ProcessPool&) = delete;

  // Starts `program` with `arguments`; at most kMaxWorkers may run at once (UTF-8, passed as they are, without a
  // shell). `tag` identifies the child in WaitAny. False (with `error`) when
  // it could not be started.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, size_t tag,
             std::string& error);
  // Waits for any running child to end: its tag and exit code (a child
  // ended by a signal or crash gives a code other than 0). False when none
  // is running.
  bool WaitAny(size_t& tag, int& exitCode);
  size_t Running() const { return children_.size(); }

 private:
  struct Child {
    size_t tag;
#if defined(_WIN32)
    void* process;
#else
    int pid;
#endif
  };
  std::vector<Child> children_;
#if defined(_WIN32)
  void* job_ = nullptr;
#endif
};

#endif
