#ifndef ZUNO_RENDER_WORKERS_H
#define ZUNO_RENDER_WORKERS_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class ZUNORenderWorkers;

namespace zuno_render_workers {

// The processors this process may run on (its CPU affinity where the system
// tells it), from 1 to 16.
unsigned Available();

// Runs work(worker) for every worker number in [0, count): number 0 on the
// calling thread, the others on the threads of `pool` (kept from call to
// call), or on threads started for this call when `pool` is null. Returns
// when all have returned. A thread that cannot be started is left out, so
// work must be shared by pulling (a counter the workers advance), not
// assigned by number. `work` must not throw.
void Run(ZUNORenderWorkers* pool, unsigned count, const std::function<void(unsigned worker)>& work);

// At least `bytes` of memory for worker `worker` (below 16) of a Run on
// `pool`, kept by the pool from one call to the next so that each picture
// does not fault fresh pages in; `local` holds it when `pool` is null.
// Contents are left as they were. Throws std::bad_alloc.
uint8_t* Scratch(ZUNORenderWorkers* pool, unsigned worker, size_t bytes, std::unique_ptr<uint8_t[]>& local);

}  // namespace zuno_render_workers

#endif
