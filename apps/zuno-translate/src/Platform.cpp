#include "Platform.h"

#include <atomic>
#include <filesystem>

#include "ZUNOString.h"

#if defined(_WIN32)
#  include <io.h>
#  include <windows.h>
#else
#  include <pthread.h>
#  include <signal.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <time.h>
#  include <unistd.h>
#  include <cerrno>
#  include <climits>
#  include <cstring>
#  if defined(__linux__)
#    include <sys/prctl.h>
#  endif
extern char** environ;
#endif

namespace {

std::filesystem::path NativePath(const std::string& utf8) {
#if defined(_WIN32)
  return std::filesystem::path(ZUNOString(utf8.c_str()).str());
#else
  return std::filesystem::path(utf8);
#endif
}

std::string Utf8Of(const std::filesystem::path& path) {
#if defined(_WIN32)
  return ZUNOString(path.wstring()).ToUTF8();
#else
  return path.string();
#endif
}

}  // namespace

bool CreateFolders(const std::string& folder, std::string& error, std::vector<std::string>* made) {
  std::error_code failure;
  const std::filesystem::path path = NativePath(folder);
  // The missing folders, from `folder` up to the first one that is there.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = path; !at.empty() && !std::filesystem::is_directory(at, failure);
       at = at.parent_path()) {
    missing.push_back(at);
    if (at.parent_path() == at) break;
  }
  failure.clear();
  for (auto at = missing.rbegin(); at != missing.rend() && !failure; ++at) {
    // False without an error for a folder made meanwhile by someone else.
    if (std::filesystem::create_directory(*at, failure) && made) made->push_back(Utf8Of(*at));
  }
  if (failure || !std::filesystem::is_directory(path, failure)) {
    error = folder + ": the output folder cannot be created";
    return false;
  }
  return true;
}

void RemoveEmptyFolder(const std::string& folder) {
  std::error_code failure;
  const std::filesystem::path path = NativePath(folder);
  // The system refuses to remove a folder that holds anything.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, failure))) {
    std::filesystem::remove(path, failure);
  }
}

bool IsNewerThan(const std::string& output, const std::string& input) {
  std::error_code failure;
  const auto outputTime = std::filesystem::last_write_time(NativePath(output), failure);
  if (failure || !std::filesystem::is_regular_file(NativePath(output), failure)) return false;
  const auto inputTime = std::filesystem::last_write_time(NativePath(input), failure);
  return !failure && outputTime > inputTime;
}

unsigned long long FileSizeOf(const std::string& path) {
  std::error_code failure;
  const auto size = std::filesystem::file_size(NativePath(path), failure);
  return failure ? 0 : static_cast<unsigned long long>(size);
}

#if defined(_WIN32)

namespace {

// Quotes one argument the way the C runtime's command-line parser splits it.
std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') quoted.append(backslashes * 2 + 1, L'\\');
    else quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

}  // namespace

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return ZUNOString(std::wstring(buffer.data(), length)).ToUTF8();
    if (buffer.size() > 32768) return std::string();
    buffer.resize(buffer.size() * 2);
  }
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

StopSignalsHeld::StopSignalsHeld() {}

StopSignalsHeld::~StopSignalsHeld() {}

void EndWithParent() {}  // the batch's job object ends its workers

bool ProcessPool::Start(const std::string& program, const std::vector<std::string>& arguments, size_t tag,
                        std::string& error) {
  std::wstring commandLine = QuoteArgument(ZUNOString(program.c_str()).str());
  for (const std::string& argument : arguments) commandLine += L" " + QuoteArgument(ZUNOString(argument.c_str()).str());
  std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
  writable.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  std::wstring path = ZUNOString(program.c_str()).str();
  if (!job_) {
    // Closing the last handle of the job (this process ending, however it
    // ends) ends every worker in it.
    job_ = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job_ && !SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
      CloseHandle(job_);
      job_ = nullptr;
    }
  }
  // Started suspended, so the worker is in the job before it runs.
  if (!CreateProcessW(path.c_str(), writable.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                      &startup, &info)) {
    error = "cannot start " + program + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  if (job_ && !AssignProcessToJobObject(job_, info.hProcess)) {
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    error = "cannot start " + program + " in the batch's job (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  children_.push_back({tag, info.hProcess});
  return true;
}

bool ProcessPool::WaitAny(size_t& tag, int& exitCode) {
  if (children_.empty()) return false;
  std::vector<HANDLE> handles;
  for (const Child& child : children_) handles.push_back(static_cast<HANDLE>(child.process));
  // kMaxWorkers keeps the pool within MAXIMUM_WAIT_OBJECTS.
  DWORD which = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
  size_t index = (which >= WAIT_OBJECT_0 && which < WAIT_OBJECT_0 + handles.size()) ? which - WAIT_OBJECT_0 : 0;
  DWORD code = 1;
  if (!GetExitCodeProcess(handles[index], &code)) code = 1;
  CloseHandle(handles[index]);
  tag = children_[index].tag;
  exitCode = static_cast<int>(code);
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

#else

namespace {

// The running workers of this process, for the signal handler below (which
// may use nothing but these atomics and async-signal-safe calls).
std::atomic<pid_t>* WorkerSlots() {
  static std::atomic<pid_t> slots[kMaxWorkers];
  return slots;
}

const int kForwardedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The handlers that were in place before the first worker started (the
// program's cleanup of its temporary files), run after the workers ended.
struct sigaction* PreviousHandlers() {
  static struct sigaction previous[3];
  return previous;
}

void SleepMilliseconds(long milliseconds) {
  struct timespec pause = {0, milliseconds * 1000000L};
  nanosleep(&pause, nullptr);
}

// Ends the workers: SIGTERM (they remove their own unfinished files), up to
// five seconds for them to go, then SIGKILL for any still running.
void StopWorkers() {
  std::atomic<pid_t>* slots = WorkerSlots();
  for (size_t i = 0; i < kMaxWorkers; ++i) {
    const pid_t pid = slots[i].load();
    if (pid > 0) kill(pid, SIGTERM);
  }
  for (int round = 0; round <= 500; ++round) {
    bool running = false;
    for (size_t i = 0; i < kMaxWorkers; ++i) {
      const pid_t pid = slots[i].load();
      if (pid <= 0) continue;
      if (round == 500) kill(pid, SIGKILL);
      const pid_t ended = waitpid(pid, nullptr, round == 500 ? 0 : WNOHANG);
      if (ended == pid || (ended < 0 && errno == ECHILD)) {
        slots[i].store(0);
      } else {
        running = true;
      }
    }
    if (!running) return;
    SleepMilliseconds(10);
  }
}

void OnBatchSignal(int signal) {
  StopWorkers();
  for (size_t i = 0; i < sizeof(kForwardedSignals) / sizeof(kForwardedSignals[0]); ++i) {
    if (kForwardedSignals[i] != signal) continue;
    struct sigaction& previous = PreviousHandlers()[i];
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
      previous.sa_handler(signal);  // the cleanup handler ends the process itself
    }
  }
  struct sigaction plain;
  sigemptyset(&plain.sa_mask);
  plain.sa_flags = 0;
  plain.sa_handler = SIG_DFL;
  sigaction(signal, &plain, nullptr);
  raise(signal);
}

// Puts OnBatchSignal in place once, in front of the handlers already set.
void ForwardSignalsToWorkers() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (size_t i = 0; i < sizeof(kForwardedSignals) / sizeof(kForwardedSignals[0]); ++i) {
    struct sigaction& previous = PreviousHandlers()[i];
    if (sigaction(kForwardedSignals[i], nullptr, &previous) != 0) continue;
    if (previous.sa_handler == SIG_IGN) continue;  // nohup: stays ignored
    struct sigaction handler;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0;
    handler.sa_handler = &OnBatchSignal;
    sigaction(kForwardedSignals[i], &handler, nullptr);
  }
}

void RememberWorker(pid_t pid) {
  std::atomic<pid_t>* slots = WorkerSlots();
  for (size_t i = 0; i < kMaxWorkers; ++i) {
    pid_t empty = 0;
    if (slots[i].compare_exchange_strong(empty, pid)) return;
  }
}

void ForgetWorker(pid_t pid) {
  std::atomic<pid_t>* slots = WorkerSlots();
  for (size_t i = 0; i < kMaxWorkers; ++i) {
    pid_t expected = pid;
    if (slots[i].compare_exchange_strong(expected, 0)) return;
  }
}

}  // namespace

void EndWithParent() {
#if defined(__linux__)
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The batch may have gone before the call above: then this worker now
  // belongs to init (or a subreaper) and ends at once.
  if (getppid() == 1) raise(SIGTERM);
#endif
}

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return std::string();
  return std::string(buffer.data(), static_cast<size_t>(length));
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

StopSignalsHeld::StopSignalsHeld() {
  sigset_t stopping;
  sigemptyset(&stopping);
  for (int signal : kForwardedSignals) sigaddset(&stopping, signal);
  pthread_sigmask(SIG_BLOCK, &stopping, &before_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

bool ProcessPool::Start(const std::string& program, const std::vector<std::string>& arguments, size_t tag,
                        std::string& error) {
  std::vector<std::string> storage;
  storage.push_back(program);
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : storage) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  ForwardSignalsToWorkers();
  pid_t pid = 0;
  int failed = 0;
  {
    // The stopping signals wait until the new worker is remembered, so a
    // batch stopped at this moment still ends it; the worker starts with the
    // mask of before.
    const StopSignalsHeld held;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &held.Before());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    failed = posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed == 0) RememberWorker(pid);
  }
  if (failed != 0) {
    error = "cannot start " + program + ": " + std::strerror(failed);
    return false;
  }
  children_.push_back({tag, static_cast<int>(pid)});
  return true;
}

bool ProcessPool::WaitAny(size_t& tag, int& exitCode) {
  while (!children_.empty()) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      // Nothing left to wait for: count the remaining children as failed.
      ForgetWorker(static_cast<pid_t>(children_.back().pid));
      tag = children_.back().tag;
      children_.pop_back();
      exitCode = 1;
      return true;
    }
    for (size_t i = 0; i < children_.size(); ++i) {
      if (children_[i].pid != pid) continue;
      ForgetWorker(pid);
      tag = children_[i].tag;
      exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

#endif

ProcessPool::~ProcessPool() {
  size_t tag = 0;
  int code = 0;
  while (WaitAny(tag, code)) {
  }
#if defined(_WIN32)
  if (job_) CloseHandle(job_);
#endif
}
