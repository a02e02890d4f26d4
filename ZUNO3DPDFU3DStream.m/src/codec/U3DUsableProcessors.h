#ifndef ZUNO_U3D_USABLE_PROCESSORS_H
#define ZUNO_U3D_USABLE_PROCESSORS_H

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace u3d {

// The processors this process may run on (its affinity mask where the
// system has one, so that a process pinned to one core starts no threads),
// at least 1.
inline unsigned U3DUsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

}  // namespace u3d

#endif
