#include "ZUNOChildProcess.h"

#if defined(_WIN32)

bool ZUNOChildProcess::IsSupported() { return false; }

ZUNOChildOutcome ZUNOChildProcess::Run(const std::function<std::string()>&, const ZUNOChildLimits&,
                                       std::string& output, std::string& why) {
  output.clear();
  why = "cannot start a child process on this platform";
  return ZUNOChildOutcome::NotStarted;
}

#else

#include <fcntl.h>
#include <poll.h>
#if defined(__linux__)
#  include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// Address-space limits would starve the shadow memory of sanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCanLimitAddressSpace = false;
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
constexpr bool kCanLimitAddressSpace = false;
#  else
constexpr bool kCanLimitAddressSpace = true;
#  endif
#else
constexpr bool kCanLimitAddressSpace = true;
#endif

// The parent waits this much longer than the child's own alarm before it
// kills the child itself (a child may block or catch SIGALRM).
constexpr int kGraceSeconds = 2;
// Exit status of a child whose work threw or whose result could not be sent.
constexpr int kNoResult = 1;

// Bytes of address space this process has mapped (0 when unknown).
uint64_t AddressSpaceInUse() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  return read ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

void Silence(int stream) {
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (quiet < 0) return;
  ::dup2(quiet, stream);
  ::close(quiet);
}

// A child outlives no parent: killed with SIGKILL the moment the process
// that started it ends, however it ends (kill -9 included). A parent gone
// before the request was made is noticed at once.
void DieWithParent(pid_t parent) {
#if defined(__linux__)
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
  if (::getppid() != parent) ::_exit(kNoResult);
}

[[noreturn]] void BeChild(int fd, pid_t parent, const std::function<std::string()>& work,
                          const ZUNOChildLimits& limits) {
  DieWithParent(parent);
  // Die of SIGALRM when time is up, whatever the work is doing; other signals
  // end the child plainly (the parent's cleanup handlers are the parent's).
  std::signal(SIGALRM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  // A parent that went away must not kill the child with SIGPIPE mid-write.
  std::signal(SIGPIPE, SIG_IGN);
  ::alarm(limits.seconds);
  if (limits.addressSpace > 0 && kCanLimitAddressSpace) {
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(AddressSpaceInUse() + limits.addressSpace);
    ::setrlimit(RLIMIT_AS, &limit);
  }
  if (limits.silenceStdout) Silence(STDOUT_FILENO);
  if (limits.silenceStderr) Silence(STDERR_FILENO);
  int status = kNoResult;
  try {
    const std::string result = work();
    if (WriteAll(fd, result.data(), result.size())) status = 0;
  } catch (...) {
    status = kNoResult;
  }
  ::close(fd);
  // Leave without running the parent's exit handlers or flushing its streams.
  ::_exit(status);
}

int64_t NowMilliseconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads the child's result until it closes the pipe, the deadline passes or
// the result grows beyond the limit. False when the child had to be stopped.
bool Collect(int fd, pid_t child, const ZUNOChildLimits& limits, std::string& output, bool& late) {
  const int64_t deadline = NowMilliseconds() + (static_cast<int64_t>(limits.seconds) + kGraceSeconds) * 1000;
  char chunk[64 * 1024];
  for (;;) {
    const int64_t left = deadline - NowMilliseconds();
    if (left <= 0) {
      late = true;
      ::kill(child, SIGKILL);
      return false;
    }
    struct pollfd wait = {fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left > 60000 ? 60000 : left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return true;
    if (ready == 0) continue;
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return true;
    output.append(chunk, static_cast<size_t>(got));
    if (limits.maxOutput > 0 && output.size() > limits.maxOutput) {
      ::kill(child, SIGKILL);
      return false;
    }
  }
}

}  // namespace

bool ZUNOChildProcess::IsSupported() { return true; }

ZUNOChildOutcome ZUNOChildProcess::Run(const std::function<std::string()>& work, const ZUNOChildLimits& limits,
                                       std::string& output, std::string& why) {
  output.clear();
  why.clear();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    why = std::string("cannot start a child process: ") + std::strerror(errno);
    return ZUNOChildOutcome::NotStarted;
  }
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) {
    why = std::string("cannot start a child process: ") + std::strerror(errno);
    ::close(fds[0]);
    ::close(fds[1]);
    return ZUNOChildOutcome::NotStarted;
  }
  if (child == 0) {
    ::close(fds[0]);
    BeChild(fds[1], parent, work, limits);
  }
  ::close(fds[1]);

  bool late = false;
  const bool complete = Collect(fds[0], child, limits, output, late);
  ::close(fds[0]);

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      output.clear();
      why = "was lost";
      return ZUNOChildOutcome::Crashed;
    }
  }
  if (complete && WIFEXITED(status) && WEXITSTATUS(status) == 0) return ZUNOChildOutcome::Finished;
  output.clear();
  if (late || (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)) {
    why = "took longer than " + std::to_string(limits.seconds) + " s";
    return ZUNOChildOutcome::TimedOut;
  }
  if (!complete) {
    why = "handed back more than " + std::to_string(limits.maxOutput) + " bytes";
  } else if (WIFSIGNALED(status)) {
    why = std::string("crashed (") + ::strsignal(WTERMSIG(status)) + ")";
  } else {
    why = "stopped without a result";
  }
  return ZUNOChildOutcome::Crashed;
}

#endif
