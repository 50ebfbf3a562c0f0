#ifndef BANDCORE_NUMERICS_PARALLEL_FOR_HPP
#define BANDCORE_NUMERICS_PARALLEL_FOR_HPP

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include <bandcore/cancel.hpp>
#include <bandcore/workers.hpp>

#include "runtime/cancel_poll.hpp"

namespace bandcore::detail {

// The threads a call running on this thread may use for its own sums: 0 outside the library's
// pool (the call then takes single_call_workers()), else the share of the batch it belongs to.
inline int& batch_share_of_thread() {
    thread_local int share = 0;
    return share;
}

// The resolved number of threads for one call's own sums (at least 1).
inline int threads_for_one_call() {
    const int share = batch_share_of_thread();
    return share > 0 ? share : resolve_workers(single_call_workers());
}

// The library's one pool of threads. Calls body(i) for i = 0 .. count-1 on
// resolve_workers(workers) threads (no more than count; the calling thread is one of them),
// each taking the next index as it finishes one, so that unequal costs balance. When body
// throws, no index above the failing one starts, and the exception of the smallest failing
// index is rethrown after every thread has stopped: the same one whatever the number of
// threads. A call that body makes takes resolve_workers(workers) / count threads (at least 1)
// for its own sums (threads_for_one_call). Every thread watches the caller's cancellation
// token (a CancelScope of it); once it is set no index starts, and Cancelled is thrown after
// the threads have stopped.
template <typename Body>
void parallel_for(std::size_t count, int workers, const Body& body) {
    if (count == 0) return;
    const std::size_t resolved = static_cast<std::size_t>(resolve_workers(workers));
    const std::size_t threads = std::min(count, resolved);
    // Each index's own sums share what the threads leave over (with fewer indices than workers).
    const int share = static_cast<int>(std::max<std::size_t>(1, resolved / count));
    std::vector<std::exception_ptr> errors(count);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> first_failed{std::numeric_limits<std::size_t>::max()};
    const CancelPoll poll;
    const auto worker = [&] {
        const CancelScope scope(poll.token());
        struct ShareScope {
            int saved = batch_share_of_thread();
            explicit ShareScope(int share) { batch_share_of_thread() = share; }
            ~ShareScope() { batch_share_of_thread() = saved; }
        } share_scope(share);
        for (;;) {
            if (poll.cancelled()) return;
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count || i > first_failed.load(std::memory_order_relaxed)) return;
            try {
                body(i);
            } catch (...) {
                errors[i] = std::current_exception();
                std::size_t seen = first_failed.load(std::memory_order_relaxed);
                while (i < seen && !first_failed.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {}
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        // The system may give fewer threads than asked (a limit on memory or on processes):
        // the indices are handed out one at a time, so the threads started do them all.
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            break;
        }
    }
    worker();
    for (std::thread& thread : pool) thread.join();
    const std::size_t failed = first_failed.load();
    if (failed < count) std::rethrow_exception(errors[failed]);
    poll();  // indices were skipped: no partial result
}

}  // namespace bandcore::detail

#endif
