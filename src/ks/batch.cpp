#include <bandcore/batch.hpp>

#include <bandcore/errors.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "numerics/cancel_poll.hpp"

namespace bandcore {
namespace {

int resolved_workers(int workers, std::size_t entries) {
    if (workers < 0) throw input_error("the number of workers must be at least 0 (0: every core)");
    std::size_t count = workers == 0 ? std::thread::hardware_concurrency() : static_cast<std::size_t>(workers);
    count = std::max<std::size_t>(1, std::min(count, entries));
    return static_cast<int>(count);
}

// Runs task(i) for i = 0 .. entries-1 on the given number of threads. The entries are handed
// out one at a time from a shared counter, so that a slow entry (a large n, a wide band) does
// not hold up a whole share of the others. Every thread watches the caller's cancellation
// token; once it is set no entry starts, and Cancelled is thrown after every thread has stopped.
template <typename Task>
void run_pool(std::size_t entries, int workers, Task&& task) {
    if (entries == 0) return;
    const int threads = resolved_workers(workers, entries);
    std::vector<std::exception_ptr> errors(entries);
    std::atomic<std::size_t> next{0};
    const detail::CancelPoll poll;
    const auto worker = [&] {
        const CancelScope scope(poll.token());
        for (;;) {
            if (poll.cancelled()) return;
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= entries) return;
            try {
                task(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        // The system may give fewer threads than asked (a limit on memory or on processes):
        // the entries are handed out one at a time, so the threads started do them all.
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();  // the calling thread is one of the workers
    for (std::thread& thread : pool) thread.join();
    poll();  // entries were skipped or stopped: no partial result
    for (const std::exception_ptr& error : errors) {
        if (error) std::rethrow_exception(error);
    }
}

}  // namespace

std::vector<double> ks_sf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers) {
    std::vector<double> result(d.size());
    run_pool(d.size(), workers, [&](std::size_t i) { result[i] = ks_sf(n, d[i], F); });
    return result;
}

std::vector<double> ks_cdf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers) {
    std::vector<double> result(d.size());
    run_pool(d.size(), workers, [&](std::size_t i) { result[i] = ks_cdf(n, d[i], F); });
    return result;
}

std::vector<KsTestResult> ks_test_batch(const std::vector<std::vector<double>>& samples, const Distribution& F,
                                        int workers) {
    std::vector<KsTestResult> result(samples.size());
    run_pool(samples.size(), workers, [&](std::size_t i) { result[i] = ks_test(samples[i], F); });
    return result;
}

}  // namespace bandcore
