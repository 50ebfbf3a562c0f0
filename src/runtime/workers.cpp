/*
 * Turns a requested worker count into a usable one, falling back to the CPUs the caller may run
 * on, and holds a process-wide setting for single calls.
 */
#include <bandcore/workers.hpp>

#include <sched.h>

#include <atomic>
#include <thread>

namespace bandcore {

// Counts the affinity mask, so a thread pinned to 2 of 16 CPUs gets 2.
int available_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // A machine with more CPUs than a cpu_set_t holds (1024) fails here: hardware_concurrency.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when unknown; the result stays at least 1.
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

int resolve_workers(int workers) { return workers > 0 ? workers : available_cpus(); }

namespace {
std::atomic<int> single_call_setting{0};
}  // namespace

// Stored as given, zero or negative included; relaxed order suffices since the atomic publishes no
// other data.
void set_single_call_workers(int workers) { single_call_setting.store(workers, std::memory_order_relaxed); }

int single_call_workers() { return single_call_setting.load(std::memory_order_relaxed); }

}  // namespace bandcore
