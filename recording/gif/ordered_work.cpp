/*
 * Counts the machine's cores, taking the 0 of an unknown count as 1.
 */
#include "recording/gif/ordered_work.h"

namespace qv {

int MachineConcurrency() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace qv
