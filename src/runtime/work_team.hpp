#ifndef BANDCORE_NUMERICS_WORK_TEAM_HPP
#define BANDCORE_NUMERICS_WORK_TEAM_HPP

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "runtime/parallel_for.hpp"

namespace bandcore::detail {

// A short wait in a spinning loop (it frees the core's shared resources for its twin thread).
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// A team of threads for one long computation whose parallel work comes in many short phases
// (the banded sums of one block of the two-sided recursion take microseconds): the threads
// of the library's pool (parallel_for) stay with the computation and wait for each phase
// instead of being started for it. The computation runs on one of them and hands out phases
// with run(); between phases the others spin a little, then yield, then sleep.
class WorkTeam {
public:
    using Task = std::function<void(std::size_t)>;

    explicit WorkTeam(int threads) : threads_(threads < 1 ? 1 : threads) {}

    // The threads that may take part in a phase, the calling one included.
    int size() const { return threads_; }

    // task(i) for i = 0 .. count-1 on the team; returns once every one has finished, and
    // rethrows the exception of a task that threw (the first one caught).
    void run(std::size_t count, const Task& task) {
        if (count == 0) return;
        if (threads_ == 1) {
            for (std::size_t i = 0; i < count; ++i) task(i);
            return;
        }
        const std::uint64_t generation = (state_.load(std::memory_order_relaxed) >> index_bits) + 1;
        Phase& phase = phases_[generation & 1];
        phase.task.store(&task, std::memory_order_relaxed);
        phase.count.store(count, std::memory_order_relaxed);
        finished_.store(0, std::memory_order_relaxed);
        state_.store(generation << index_bits, std::memory_order_release);
        take_tasks();
        while (finished_.load(std::memory_order_acquire) < count) spin_pause();
        if (error_) {
            std::exception_ptr error;
            std::swap(error, error_);
            std::rethrow_exception(error);
        }
    }

    // The loop of a thread other than the calling one: takes the tasks of each phase until
    // stop() is called.
    void help() {
        std::uint64_t seen = state_.load(std::memory_order_acquire) >> index_bits;
        int idle = 0;
        while (!stopped_.load(std::memory_order_acquire)) {
            const std::uint64_t generation = state_.load(std::memory_order_acquire) >> index_bits;
            if (generation != seen) {
                seen = generation;
                take_tasks();
                idle = 0;
            } else if (++idle < spins_before_yield) {
                spin_pause();
            } else if (idle < spins_before_sleep) {
                std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        }
    }

    void stop() { stopped_.store(true, std::memory_order_release); }

private:
    // The state word: the phase's generation above index_bits, the next task's index below,
    // so that a thread can take an index of the phase it has read and of no later one.
    static constexpr int index_bits = 32;
    static constexpr std::uint64_t index_mask = (std::uint64_t{1} << index_bits) - 1;
    static constexpr int spins_before_yield = 20000;
    static constexpr int spins_before_sleep = 40000;

    // Two phase descriptors by the parity of the generation: the one of a phase is written
    // only after the phase before has finished, when no thread can still take from it.
    struct Phase {
        std::atomic<const Task*> task{nullptr};
        std::atomic<std::size_t> count{0};
    };

    void take_tasks() {
        for (;;) {
            std::uint64_t state = state_.load(std::memory_order_acquire);
            const Phase& phase = phases_[(state >> index_bits) & 1];
            const std::size_t count = phase.count.load(std::memory_order_relaxed);
            const Task* task = phase.task.load(std::memory_order_relaxed);
            const std::size_t index = static_cast<std::size_t>(state & index_mask);
            if (index >= count) return;
            if (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel)) continue;
            try {
                (*task)(index);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(error_mutex_);
                if (!error_) error_ = std::current_exception();
            }
            finished_.fetch_add(1, std::memory_order_acq_rel);
        }
    }

    int threads_;
    std::atomic<std::uint64_t> state_{0};
    Phase phases_[2];
    std::atomic<std::size_t> finished_{0};
    std::atomic<bool> stopped_{false};
    std::mutex error_mutex_;
    std::exception_ptr error_;
};

// Runs computation(team) on the calling thread with a team of `threads` threads taken from
// the library's pool (fewer if the system gives fewer; with one, no thread is started).
template <typename Computation>
void with_work_team(int threads, const Computation& computation) {
    WorkTeam team(threads);
    if (team.size() == 1) {
        computation(team);
        return;
    }
    // Index 0 is handed out first, so the thread that takes it (the computation) always
    // exists; the others help until it is done, however it ends.
    parallel_for(static_cast<std::size_t>(team.size()), team.size(), [&](std::size_t i) {
        if (i != 0) {
            team.help();
            return;
        }
        struct StopAtExit {
            WorkTeam& team;
            ~StopAtExit() { team.stop(); }
        } stop_at_exit{team};
        computation(team);
    });
}

}  // namespace bandcore::detail

#endif
