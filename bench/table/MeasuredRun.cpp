/*
 * Runs a command with its standard output on a pipe while a second thread polls /proc for the
 * memory of the process tree. The calling thread reads the pipe to its end, reaps the child, stops
 * the sampler and only then adds up the peaks. That order matters because the map of peaks has no
 * lock: joining the thread is what makes it readable.
 */
#include "MeasuredRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

// Peak resident size (VmHWM) of a live process in KiB, 0 once it is gone.
long PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

void AddDescendants(pid_t pid, std::vector<pid_t>& into) {
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child;
  // A process that has already gone leaves nothing to read, so the loop ends at once and adds no
  // children.
  while (children >> child) {
    into.push_back(child);
    AddDescendants(child, into);
  }
}

// Samples the peak of every process under `root` every millisecond: a child
// that exits between two samples loses at most its last millisecond of growth.
class PeakSampler {
 public:
  explicit PeakSampler(pid_t root) : root_(root), thread_([this] { Sample(); }) {}
  ~PeakSampler() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Summed peaks; `exactLargest` (from wait4, the largest of them all)
  // replaces the largest sample, which can only be lower.
  double SummedMiB(long exactLargest) const {
    long sum = 0, largest = 0;
    for (const auto& entry : peaks_) {
      sum += entry.second;
      largest = std::max(largest, entry.second);
    }
    // Samples of 3000 and 1000 KiB with an exact 3500 give 4000 + 500 = 4500 KiB.
    if (exactLargest > largest) sum += exactLargest - largest;
    return double(sum) / 1024.0;
  }

 private:
  void Sample() {
    while (!stop_) {
      std::vector<pid_t> tree{root_};
      AddDescendants(root_, tree);
      for (pid_t pid : tree) peaks_[pid] = std::max(peaks_[pid], PeakKiB(pid));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const pid_t root_;
  std::atomic<bool> stop_{false};
  std::map<pid_t, long> peaks_;
  // Declared last so that the flag and the map exist before the thread starts using them.
  std::thread thread_;
};

}  // namespace

MeasuredRun RunMeasured(const std::vector<std::string>& command) {
  MeasuredRun run;
  int out[2];
  if (command.empty() || ::pipe2(out, O_CLOEXEC) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  if (pid == 0) {
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  PeakSampler sampler(pid);
  char chunk[65536];
  // Reading comes before waiting, since a child that fills the pipe would block and not exit. A
  // read of 0 means that no write end is left open, which is why the parent closes its own first.
  for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) != 0;) {
    if (got > 0) run.output.append(chunk, size_t(got));
    else if (errno != EINTR) break;
  }
  ::close(out[0]);
  int status = 0;
  struct rusage usage {};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  // Taken before Stop, whose join may have to wait out a sleep.
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sampler.Stop();
  run.peakMiB = sampler.SummedMiB(usage.ru_maxrss);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
