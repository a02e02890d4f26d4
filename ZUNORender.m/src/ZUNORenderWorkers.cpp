#include "ZUNORenderWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "ZUNORenderer.h"
#include "ZUNOUsableProcessors.h"

// Kept threads wait for a round: a new `generation` with the work and how
// many of them take part. The caller waits until all that take part are done,
// so a round never overlaps the next.
struct ZUNORenderWorkers::State {
  std::mutex lock;
  std::condition_variable wake, done;
  std::vector<std::thread> threads;
  const std::function<void(unsigned)>* work = nullptr;
  uint64_t generation = 0;
  unsigned taking = 0;   // threads 0 to taking - 1 take part in this round
  unsigned running = 0;  // of those, still working
  bool closing = false;
  // Each worker number's memory, touched only by the worker of that number.
  std::unique_ptr<uint8_t[]> scratch[16];
  size_t scratchSize[16] = {};

  void Serve(unsigned thread) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      wake.wait(guard, [&] { return closing || generation != seen; });
      if (closing) return;
      seen = generation;
      if (thread >= taking) continue;
      const std::function<void(unsigned)>* round = work;
      guard.unlock();
      (*round)(thread + 1);
      guard.lock();
      if (--running == 0) done.notify_one();
    }
  }
};

ZUNORenderWorkers::ZUNORenderWorkers() : state_(new State()) {}

ZUNORenderWorkers::~ZUNORenderWorkers() {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->closing = true;
  }
  state_->wake.notify_all();
  for (std::thread& thread : state_->threads) thread.join();
}

namespace zuno_render_workers {

unsigned Available() { return std::clamp(ZUNOUsableProcessors(), 1u, 16u); }

void Run(ZUNORenderWorkers* pool, unsigned count, const std::function<void(unsigned worker)>& work) {
  count = std::clamp(count, 1u, 16u);
  if (count == 1) {
    work(0);
    return;
  }
  if (pool == nullptr) {
    std::vector<std::thread> threads;
    try {
      threads.reserve(count - 1);
      for (unsigned worker = 1; worker < count; ++worker) threads.emplace_back(work, worker);
    } catch (const std::system_error&) {
      // No more threads: those started and this one share the work.
    } catch (const std::bad_alloc&) {
    }
    work(0);
    for (std::thread& thread : threads) thread.join();
    return;
  }
  ZUNORenderWorkers::State& state = pool->Threads();
  try {
    while (state.threads.size() < count - 1) {
      const unsigned thread = static_cast<unsigned>(state.threads.size());
      state.threads.emplace_back([&state, thread] { state.Serve(thread); });
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  const unsigned helpers = std::min<unsigned>(count - 1, static_cast<unsigned>(state.threads.size()));
  {
    std::lock_guard<std::mutex> guard(state.lock);
    state.work = &work;
    state.taking = state.running = helpers;
    ++state.generation;
  }
  if (helpers > 0) state.wake.notify_all();
  work(0);
  std::unique_lock<std::mutex> guard(state.lock);
  state.done.wait(guard, [&] { return state.running == 0; });
  state.work = nullptr;
}

uint8_t* Scratch(ZUNORenderWorkers* pool, unsigned worker, size_t bytes, std::unique_ptr<uint8_t[]>& local) {
  if (pool == nullptr || worker >= 16) {
    local.reset(new uint8_t[bytes]);
    return local.get();
  }
  ZUNORenderWorkers::State& state = pool->Threads();
  if (state.scratchSize[worker] < bytes) {
    state.scratch[worker].reset();
    state.scratchSize[worker] = 0;
    state.scratch[worker].reset(new uint8_t[bytes]);
    state.scratchSize[worker] = bytes;
  }
  return state.scratch[worker].get();
}

}  // namespace zuno_render_workers
