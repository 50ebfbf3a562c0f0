#ifndef BANDCORE_WORKERS_HPP
#define BANDCORE_WORKERS_HPP

namespace bandcore {

// The CPUs this process may run on: its affinity mask (taskset, a container's CPU set), or
// std::thread::hardware_concurrency() where the system does not tell; at least 1.
int available_cpus();

// The number of threads a call with `workers` uses: workers itself when positive, and
// available_cpus() for 0 or a negative number (scipy's -1 among them). Every function of the
// library that takes `workers` means it this way; no more threads than items are started.
int resolve_workers(int workers);

}  // namespace bandcore

#endif
