// How many cores this process may run on: the set the scheduler allows it (a
// container's, or the service's CPUAffinity=), not all the machine has, so
// that one event loop per core means one per core it gets.
#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

namespace wt {

inline int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace wt
