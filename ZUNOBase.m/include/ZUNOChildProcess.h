#ifndef ZUNO_CHILD_PROCESS_H
#define ZUNO_CHILD_PROCESS_H

#include <cstdint>
#include <functional>
#include <string>

#include "ZUNOBaseExport.h"

// Runs work that may crash, hang or exhaust memory (a third-party parser fed
// a hostile file) in a child process, so that none of that takes the host
// down. POSIX only; elsewhere Run reports NotStarted and the caller does the
// work itself. The child is a fork of the caller: drive it from a host that
// runs documents on one thread. A child never outlives its parent: on Linux
// it is killed when the thread that started it ends (a killed host included).

struct ZUNOChildLimits {
  unsigned seconds = 60;       // the child is killed after this long
  uint64_t addressSpace = 0;   // bytes of address space the child may add to what it inherits; 0: no limit
                               // (not applied in sanitizer builds, whose shadow memory needs the room)
  uint64_t maxOutput = 0;      // most bytes the child may hand back; 0: no limit
  bool silenceStdout = true;   // the child's standard output goes to /dev/null
  bool silenceStderr = true;   // the same for standard error (keep it for progress lines)
};

enum class ZUNOChildOutcome {
  Finished,   // `output` holds what the work returned
  Crashed,    // the child died of a signal, threw, or ended without a result
  TimedOut,   // the child ran out of time and was killed
  NotStarted  // no child could be made (or not supported here)
};

class ZUNOBASE_API ZUNOChildProcess {
 public:
  // Whether Run can start children on this platform.
  static bool IsSupported();
  // Runs `work` in a child and hands back the bytes it returned (cleared on
  // any other outcome). `why` describes any outcome but Finished in a few
  // words the caller can put after its own subject, e.g. "crashed
  // (Segmentation fault)", "took longer than 60 s".
  static ZUNOChildOutcome Run(const std::function<std::string()>& work, const ZUNOChildLimits& limits,
                              std::string& output, std::string& why);
};

#endif
