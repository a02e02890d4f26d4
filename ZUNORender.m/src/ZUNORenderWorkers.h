#ifndef ZUNO_RENDER_WORKERS_H
#define ZUNO_RENDER_WORKERS_H

#include <functional>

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

}  // namespace zuno_render_workers

#endif
