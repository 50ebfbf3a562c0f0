#ifndef BANDCORE_CANCEL_HPP
#define BANDCORE_CANCEL_HPP

#include <atomic>
#include <chrono>
#include <exception>
#include <future>
#include <thread>
#include <utility>

// Stopping a long call from outside it. A caller puts a CancelToken in a CancelScope on the
// thread that makes the call; from then on the engines (the two-sided ones at every block or
// step, the one-sided ones at every step of their outer loops), the boundaries of ks_power
// (at every step), the batch functions (between entries) and the bootstrap (at every replicate)
// look at the token, and once another thread or a signal handler has set it they throw
// Cancelled. Everything unwinds: the threads the batch functions and the bootstrap started are
// joined, all memory is freed, and nothing half-computed is returned. A poll is one atomic
// load in an outer loop; the results of a call that is not cancelled do not change.
//
//     bandcore::CancelToken token;                   // token.cancel() from elsewhere
//     const bandcore::CancelScope scope(token);
//     try {
//         const double p = bandcore::ks_sf(n, d, F);
//     } catch (const bandcore::Cancelled&) {
//         // stopped
//     }

namespace bandcore {

// A flag that is set once and stays set. cancel() may be called from any thread, and from a
// signal handler: it is a store to a lock-free atomic.
class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler must be able to set the token");
    std::atomic<bool> cancelled_{false};
};

// What a cancelled call throws. It is no std::runtime_error, so that no handler meant for the
// library's input errors takes it for one.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "interrupted"; }
};

// While it lives, the library's calls on this thread (and on the threads they start) watch the
// token; nullptr watches none. Scopes nest: the innermost one counts, and its end restores the
// one around it. The token must outlive the scope.
class CancelScope {
public:
    explicit CancelScope(const CancelToken* token) noexcept;
    explicit CancelScope(const CancelToken& token) noexcept : CancelScope(&token) {}
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const CancelToken* previous_;
};

// The token the calls on this thread watch (nullptr outside every scope).
const CancelToken* current_cancel_token() noexcept;

// Throws Cancelled when the token the calls on this thread watch is set.
void throw_if_cancelled();

// How often run_watched asks whether to stop: Ctrl-C stops a call within about this much, plus
// the time to the library's next poll.
inline constexpr std::chrono::milliseconds interrupt_check_interval{50};

// For callers that can learn of an interrupt only on their own thread, such as Python
// (PyErr_CheckSignals) and R (R_CheckUserInterrupt): runs body() on a thread of its own under a
// CancelScope of a token of its own, while the calling thread calls interrupted() every
// interrupt_check_interval. Once interrupted() returns true the token is set, the library throws
// Cancelled at its next poll, the thread is joined and Cancelled is thrown here; otherwise
// body's result, or its exception, is returned. body must not call into the interpreter.
template <class Body, class Interrupted>
auto run_watched(const Body& body, const Interrupted& interrupted) -> decltype(body()) {
    using Result = decltype(body());
    CancelToken token;
    std::packaged_task<Result()> task([&] {
        const CancelScope scope(token);
        return body();
    });
    std::future<Result> done = task.get_future();
    bool stopped = false;
    {
        std::thread worker(std::move(task));
        // On every way out, the worker is stopped and joined before `token` and `body` go.
        struct Stop {
            CancelToken& token;
            std::thread& worker;
            ~Stop() {
                token.cancel();
                worker.join();
            }
        } stop{token, worker};
        while (done.wait_for(interrupt_check_interval) != std::future_status::ready) {
            if (interrupted()) {
                stopped = true;
                break;
            }
        }
    }
    if (stopped) throw Cancelled();
    return done.get();
}

}  // namespace bandcore

#endif
