#include "U3DCoderInterval.h"

#include <vector>

namespace u3d {

const uint64_t* U3DReciprocalTable() {
  // Built on first use (thread-safe) and read-only from then on.
  static const std::vector<uint64_t> table = [] {
    std::vector<uint64_t> reciprocals(kReciprocalLimit, 0);
    for (uint32_t total = 1; total < kReciprocalLimit; ++total) reciprocals[total] = U3DReciprocal(total);
    return reciprocals;
  }();
  return table.data();
}

}  // namespace u3d
