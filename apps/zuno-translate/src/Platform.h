#ifndef ZUNO_TRANSLATE_PLATFORM_H
#define ZUNO_TRANSLATE_PLATFORM_H

#include <cstddef>
#include <string>
#include <vector>

#if !defined(_WIN32)
#  include <signal.h>
#endif

// The few system calls the translator itself makes: its own file, whether
// stderr is a terminal, and worker processes for batches.

// The full path of the running executable (UTF-8), empty when unknown.
std::string ExecutablePath();
// True when standard error goes to a terminal (progress lines go there).
bool StandardErrorIsTerminal();

// Creates `folder` and its missing parents; false with `error` naming it.
// `made`, when given, receives the folders this call created itself (parents
// first), not those another process made meanwhile.
bool CreateFolders(const std::string& folder, std::string& error, std::vector<std::string>* made = nullptr);
// Removes `folder` when it is a folder holding nothing; anything else stays.
void RemoveEmptyFolder(const std::string& folder);
// True when `output` exists and was modified after `input` (which exists).
bool IsNewerThan(const std::string& output, const std::string& input);
// The size of a file in bytes, 0 when it cannot be read.
unsigned long long FileSizeOf(const std::string& path);

// Holds off the signals that stop a batch (SIGINT, SIGTERM, SIGHUP) while it
// lives, so a step and the note of it that the signal handlers read happen
// together; a signal that came meanwhile arrives when the guard goes. On
// Windows, where console events come on a thread of their own, it does
// nothing.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
#if !defined(_WIN32)
  // The signal mask of before, for a child started meanwhile.
  const sigset_t& Before() const { return before_; }

 private:
  sigset_t before_;
#endif
};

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
