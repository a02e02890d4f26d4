#ifndef ZUNO_USABLE_PROCESSORS_H
#define ZUNO_USABLE_PROCESSORS_H

// How many worker threads are worth starting: the processors this process may
// run on (its affinity mask where the system has one, so a process pinned to
// one core starts none), at least 1. Header-only, so that code which does not
// link ZUNOBase (the U3D codec) counts the same way.

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

inline unsigned ZUNOUsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

#endif
