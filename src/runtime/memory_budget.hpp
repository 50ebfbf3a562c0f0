#ifndef BANDCORE_MEMORY_BUDGET_HPP
#define BANDCORE_MEMORY_BUDGET_HPP

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

// The memory the process may still use, and a process-wide budget that large calls on several
// threads take their estimates from.

namespace bandcore::detail {

// The memory the process may still take, in bytes: the smallest of MemAvailable
// (/proc/meminfo), the room below the memory cgroup's limit (memory.max of cgroup v2,
// memory.limit_in_bytes of v1, for the process's cgroup and those above it; inactive file
// cache counts as free), and the room below RLIMIT_AS and RLIMIT_DATA (less what the process
// maps already). The largest value when none of them is known.
std::uint64_t available_memory_bytes();

// Bytes for a message, in decimal units: "6.9 GB" from a gigabyte on, "312 MB" below (rounded
// up, so that a small figure is never shown as 0).
std::string format_bytes(std::uint64_t bytes);

// A budget of memory shared by the threads of the process. reserve(bytes) waits until that
// much of the budget is free and holds it until the Reservation goes; a request larger than
// the whole budget is refused at once, as is one that no longer fits once every other
// reservation has gone. The budget's size is asked of `available` whenever nothing is reserved,
// so that it is the memory the process may take with none of its large calls running; while
// others hold part of it, a request waits also until it fits in what `available` says is free
// then. Waiters are served in the order they came (a large one is not passed by a stream of
// small ones).
class MemoryBudget {
public:
    using Source = std::function<std::uint64_t()>;

    explicit MemoryBudget(Source available = available_memory_bytes);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation();

    private:
        friend class MemoryBudget;
        Reservation(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        MemoryBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // Throws std::invalid_argument "<what> needs about X GB for the engine; Y GB are available"
    // when the request exceeds the budget.
    Reservation reserve(std::uint64_t bytes, const std::string& what);

    // Replaces the source of the budget's size (tests give a figure of their own); returns the
    // previous one. Only while nothing is reserved.
    Source set_source(Source available);

    std::uint64_t reserved() const;  // bytes held now
    int waiting() const;             // threads waiting in reserve

    // The budget of the process, which the engine's large calls take their estimates from.
    static MemoryBudget& process();

private:
    void release(std::uint64_t bytes);

    mutable std::mutex mutex_;
    std::condition_variable freed_;
    Source available_;
    std::uint64_t capacity_ = 0;
    std::uint64_t reserved_ = 0;
    std::uint64_t next_ticket_ = 0;  // the order of arrival of the waiters
    std::uint64_t serving_ = 0;      // the ticket whose turn it is
    int waiting_ = 0;
};

// Calls whose estimate is below this skip the budget: nothing is read, nothing waits.
constexpr std::uint64_t budgeted_call_bytes = std::uint64_t{64} << 20;

// What a large call holds of the process's budget while it runs. Nothing for an estimate below
// budgeted_call_bytes, nor inside another hold of the same thread: the outer call's estimate
// covers the inner one's (a KS call's covers its engine run), and a thread that holds part of
// the budget never waits for more, so that waiting threads cannot deadlock. `describe` names the
// call in a refusal ("n = 10000000") and is called only for a large call.
// The programs' entry points (ecdf_noncrossing_probability, ...) report a refusal as they report
// bad input, with std::runtime_error; the namespaced interface with std::invalid_argument.
enum class RefusalError { invalid_argument, runtime_error };

class EngineMemoryHold {
public:
    template <typename Describe>
    EngineMemoryHold(std::uint64_t bytes, Describe&& describe, RefusalError error = RefusalError::invalid_argument) {
        if (bytes >= budgeted_call_bytes && !thread_holds()) take(bytes, describe(), error);
    }
    EngineMemoryHold(const EngineMemoryHold&) = delete;
    EngineMemoryHold& operator=(const EngineMemoryHold&) = delete;
    ~EngineMemoryHold();

private:
    static bool thread_holds();
    void take(std::uint64_t bytes, const std::string& what, RefusalError error);
    MemoryBudget::Reservation reservation_;
    bool outermost_ = false;
};

}  // namespace bandcore::detail

#endif
