#include "ZUNORenderWorkers.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#  include <sched.h>
#endif

namespace zuno_render_workers {

unsigned Available() {
  unsigned count = 0;
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) count = static_cast<unsigned>(CPU_COUNT(&set));
#endif
  if (count == 0) count = std::thread::hardware_concurrency();
  return std::clamp(count, 1u, 16u);
}

void Run(unsigned count, const std::function<void(unsigned worker)>& work) {
  std::vector<std::thread> threads;
  if (count > 1) {
    try {
      threads.reserve(count - 1);
      for (unsigned worker = 1; worker < count; ++worker) threads.emplace_back(work, worker);
    } catch (const std::system_error&) {
      // No more threads: those started and this one share the work.
    } catch (const std::bad_alloc&) {
    }
  }
  work(0);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace zuno_render_workers
