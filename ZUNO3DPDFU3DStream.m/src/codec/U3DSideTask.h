#ifndef ZUNO_U3D_SIDE_TASK_H
#define ZUNO_U3D_SIDE_TASK_H

#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace u3d {

// Work that goes on beside the caller's: on a thread of its own when allowed
// and one can start, otherwise on the caller's thread in Finish. Once Finish
// returns the work has run, once. A thread still running when the task goes
// (an early return, an exception) is joined first. The work must not throw.
class U3DSideTask {
 public:
  U3DSideTask(bool threaded, std::function<void()> work) : work_(std::move(work)) {
    if (!threaded) return;
    try {
      thread_ = std::thread([this] { work_(); });
    } catch (const std::system_error&) {  // no thread: Finish does the work
    }
  }
  U3DSideTask(const U3DSideTask&) = delete;
  U3DSideTask& operator=(const U3DSideTask&) = delete;
  ~U3DSideTask() {
    if (thread_.joinable()) thread_.join();
  }

  void Finish() {
    if (finished_) return;
    finished_ = true;
    if (thread_.joinable()) {
      thread_.join();
    } else {
      work_();
    }
  }

 private:
  std::function<void()> work_;
  std::thread thread_;
  bool finished_ = false;
};

}  // namespace u3d

#endif
