#ifndef ZUNO_U3D_BLOCK_WORKERS_H
#define ZUNO_U3D_BLOCK_WORKERS_H

// A few worker threads that finish jobs one thread prepares in order (the
// blocks of a mesh). Jobs live in a fixed number of slots, so at most that
// many are held at once and memory stays flat however long the mesh; the
// preparing thread waits for a slot when all are taken. A job's results go
// wherever its slot says (a block's own place), so the order in which jobs
// finish does not matter.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace u3d {

template <typename Job>
class U3DBlockWorkers {
 public:
  // work(job, worker) finishes a job; `worker` (below the thread count, 0
  // without threads) lets it keep scratch per thread. With threads 0 (or
  // when none can be started) each job runs at Submit on the submitting
  // thread; then only one thread may submit.
  U3DBlockWorkers(unsigned threads, size_t slots, std::function<void(Job&, unsigned)> work)
      : work_(std::move(work)), slots_(slots < 1 ? 1 : slots) {
    for (size_t i = 0; i < slots_.size(); ++i) free_.push_back(i);
    for (unsigned t = 0; t < threads; ++t) {
      try {
        threads_.emplace_back([this, t] { Serve(t); });
      } catch (const std::system_error&) {
        break;  // the threads started so far do the work
      }
    }
  }
  ~U3DBlockWorkers() { Finish(); }
  U3DBlockWorkers(const U3DBlockWorkers&) = delete;
  U3DBlockWorkers& operator=(const U3DBlockWorkers&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }

  // A free slot's number; fill At(slot), then Submit(slot). Any thread may
  // call these. While every slot is taken the caller finishes waiting jobs
  // itself (as worker `helper`, a number of its own beside the threads'),
  // so that a slow worker holds nobody up.
  size_t Acquire(unsigned helper) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (free_.empty()) {
      if (ready_.empty()) {
        slotFreed_.wait(lock);
        continue;
      }
      const size_t slot = ready_.front();
      ready_.erase(ready_.begin());
      lock.unlock();
      Run(slots_[slot], helper);
      lock.lock();
      free_.push_back(slot);
    }
    const size_t slot = free_.back();
    free_.pop_back();
    return slot;
  }
  Job& At(size_t slot) { return slots_[slot]; }

  // Hands the slot to the workers.
  void Submit(size_t slot) {
    if (threads_.empty()) {
      Run(slots_[slot], 0);
      std::lock_guard<std::mutex> lock(mutex_);
      free_.push_back(slot);
      slotFreed_.notify_one();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_.push_back(slot);
    }
    jobReady_.notify_one();
  }

  // Waits for every job submitted and ends the threads. Idempotent.
  void Finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

  // True when a job ran out of memory (or threw otherwise): its results are
  // missing. Read after Finish().
  bool Failed() const { return failed_; }

 private:
  void Run(Job& job, unsigned worker) {
    try {
      work_(job, worker);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
    }
  }

  void Serve(unsigned worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      jobReady_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
      if (ready_.empty()) return;  // stopping, and nothing left
      const size_t slot = ready_.front();
      ready_.erase(ready_.begin());
      lock.unlock();
      Run(slots_[slot], worker);
      lock.lock();
      free_.push_back(slot);
      slotFreed_.notify_one();
    }
  }

  std::function<void(Job&, unsigned)> work_;
  std::vector<Job> slots_;
  std::vector<size_t> free_, ready_;  // ready_ in submission order
  std::mutex mutex_;
  std::condition_variable jobReady_, slotFreed_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  bool failed_ = false;
};

}  // namespace u3d

#endif
