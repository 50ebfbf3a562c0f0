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

// The workers of a call that is not told how many (every default argument `workers` below and
// in the batch, bootstrap and calibration functions, and the bindings' defaults): every CPU.
constexpr int default_workers = 0;

// The threads one probability call (a p-value, a crossing probability, a KS law's value) may
// use for its own sums, `workers` as above; the default 0 takes every CPU the process may use.
// Only large problems use more than one (the two-sided engine from about n = 2 x 10^5, and at
// most 6, beyond which its serial edge strips leave the others waiting; a sup statistic's band
// from n = 50000), and the result is
// the same to the last bit whatever the number. The entries of a batch (the functions that
// take `workers`) do not read it: each takes its share of the batch's workers, one when the
// batch has at least as many entries as workers, so that a batch never runs on more threads
// than it was given.
void set_single_call_workers(int workers);
int single_call_workers();

}  // namespace bandcore

#endif
