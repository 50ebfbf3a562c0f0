// The engine's memory known before it is taken: the estimate against the measured peak, the
// memory the process may use, the budget that large calls share, and the refusal of a call that
// cannot fit.

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/boundary_crossing.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>

#include "ks_truths.hpp"
#include "two_sided/engine_memory.hpp"
#include "two_sided/two_sided_engine.hpp"

namespace {
using bandcore::detail::MemoryBudget;
constexpr std::uint64_t MB = 1000000;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// A field of /proc/self/status in bytes (VmRSS, VmHWM), 0 where it is missing.
std::uint64_t status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

// Resets the process's peak resident memory to what it holds now; false where Linux cannot.
bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear) && status_bytes("VmHWM") > 0;
}

// The growth of the peak resident memory while `run` runs: from what the process holds once
// the allocator has returned its free memory (which the run could otherwise reuse unseen).
template <typename Run>
std::uint64_t peak_growth(Run&& run) {
    malloc_trim(0);
    reset_peak();
    const std::uint64_t before = status_bytes("VmRSS");
    run();
    const std::uint64_t peak = status_bytes("VmHWM");
    return peak > before ? peak - before : 0;
}

// Gives the process's budget a size of the test's own while it lives.
class BudgetOfSize {
public:
    explicit BudgetOfSize(std::uint64_t bytes)
        : previous_(MemoryBudget::process().set_source([bytes] { return bytes; })) {}
    ~BudgetOfSize() { MemoryBudget::process().set_source(previous_); }
    BudgetOfSize(const BudgetOfSize&) = delete;
    BudgetOfSize& operator=(const BudgetOfSize&) = delete;

private:
    MemoryBudget::Source previous_;
};

// Spins until the condition holds (the other threads move on their own; no time is measured).
template <typename Condition>
void until(Condition&& condition) {
    while (!condition()) std::this_thread::yield();
}
}  // namespace

// The estimate is an upper bound on the engine's peak resident memory, and within a small
// factor of it: measured on the continuous KS band, on the band of a discrete F (long gaps at
// its jumps, wide Poisson bands) and on a Poisson process's plain crossing probability.
TEST(EngineMemory, EstimateBoundsTheMeasuredPeak) {
    if (address_sanitizer) GTEST_SKIP() << "the sanitizer's shadow memory and quarantine count as resident";
    if (!reset_peak()) GTEST_SKIP() << "no /proc/self/clear_refs to reset the peak resident memory";
    const int n = 1000000;
    {
        const KSBand band = ks_band(n, std::sqrt(3.0 / n));
        const std::uint64_t estimate = bandcore::detail::two_sided_engine_bytes(n, band.g_steps.size(), n);
        const std::uint64_t growth = peak_growth([&] {
            bandcore::detail::ecdf_probabilities(n, band.g_steps, band.h_steps, bandcore::detail::EcdfWanted::both);
        });
        EXPECT_LE(growth, estimate);
        EXPECT_GE(3 * growth, estimate) << growth << " of " << estimate;
    }
    {
        const bandcore::BoundarySteps band = bandcore::ks_band(n, 0.001, bandcore::Distribution::parse("poisson:4"));
        const std::uint64_t estimate = bandcore::detail::two_sided_engine_bytes(n, band.g_steps.size(), n);
        const std::uint64_t growth = peak_growth([&] {
            bandcore::detail::ecdf_probabilities(n, band.g_steps, band.h_steps, bandcore::detail::EcdfWanted::both);
        });
        EXPECT_LE(growth, estimate);
        EXPECT_GE(3 * growth, estimate) << growth << " of " << estimate;
    }
    {
        const KSBand band = ks_band(n, std::sqrt(3.0 / n));
        const std::uint64_t estimate =
            bandcore::detail::two_sided_engine_bytes(n, band.g_steps.size(), band.h_steps.size(), true);
        const std::uint64_t growth =
            peak_growth([&] { bandcore::detail::poisson_probabilities(n, band.g_steps, band.h_steps, false); });
        EXPECT_LE(growth, estimate);
        EXPECT_GE(3 * growth, estimate) << growth << " of " << estimate;
    }
}

// The memory the process may use honours an address-space limit (checked in a child process,
// whose limit does not bind the suite).
TEST(EngineMemory, AvailableMemoryHonoursTheAddressSpaceLimit) {
    if (address_sanitizer) GTEST_SKIP() << "the sanitizer maps terabytes of shadow memory";
    const std::uint64_t unlimited = bandcore::detail::available_memory_bytes();
    EXPECT_GT(unlimited, 0u);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const std::uint64_t mapped = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = mapped + 512 * MB;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        const std::uint64_t available = bandcore::detail::available_memory_bytes();
        _exit(available <= 512 * MB && available >= 384 * MB ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Eight threads reserve 40 MB each of a 100 MB budget: two hold theirs at a time, the others
// wait in reserve until one is released, and every one gets its turn. Each holder waits until
// the budget is as full as it can be and every other thread is waiting, so that the counters
// see the most that could run at once.
TEST(MemoryBudget, ReservationsThatDoNotFitTogetherRunInTurn) {
    MemoryBudget budget([] { return 100 * MB; });
    constexpr int threads = 8;
    std::atomic<int> active{0}, finished{0}, most_active{0};
    std::atomic<std::uint64_t> most_reserved{0};
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            const MemoryBudget::Reservation held = budget.reserve(40 * MB, "a call");
            const int now = ++active;
            for (int seen = most_active; now > seen && !most_active.compare_exchange_weak(seen, now);) {}
            for (std::uint64_t seen = most_reserved, r = budget.reserved();
                 r > seen && !most_reserved.compare_exchange_weak(seen, r);) {}
            until([&] {
                const int left = threads - finished;
                return active == std::min(2, left) && budget.waiting() == left - active;
            });
            --active;
            ++finished;
        });
    }
    for (std::thread& thread : pool) thread.join();
    EXPECT_EQ(finished, threads);
    EXPECT_EQ(most_active, 2);
    EXPECT_LE(most_reserved, 100 * MB);
    EXPECT_EQ(budget.reserved(), 0u);
    EXPECT_EQ(budget.waiting(), 0);
}

// A request larger than the whole budget is refused at once, even while others hold part of it
// (waiting could never satisfy it); one that fits waits.
TEST(MemoryBudget, RequestLargerThanTheBudgetIsRefusedAtOnce) {
    MemoryBudget budget([] { return 100 * MB; });
    const MemoryBudget::Reservation held = budget.reserve(60 * MB, "a call");
    try {
        budget.reserve(150 * MB, "n = 12345");
        FAIL() << "a request larger than the budget was granted";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "n = 12345 needs about 150 MB for the engine; 100 MB are available");
    }
    EXPECT_EQ(budget.reserved(), 60 * MB);
    EXPECT_EQ(budget.waiting(), 0);
    const MemoryBudget::Reservation second = budget.reserve(40 * MB, "a call");
    EXPECT_EQ(budget.reserved(), 100 * MB);
}

// The budget is measured afresh once nothing is reserved: a waiter that no longer fits then is
// refused instead of waiting for memory that no call of the process holds.
TEST(MemoryBudget, WaiterIsRefusedWhenTheMemoryShrinks) {
    std::atomic<std::uint64_t> available{100 * MB};
    MemoryBudget budget([&] { return available.load(); });
    auto held = budget.reserve(60 * MB, "a call");
    std::atomic<bool> refused{false};
    std::thread waiter([&] {
        try {
            budget.reserve(50 * MB, "n = 777");
        } catch (const std::invalid_argument& e) {
            refused = std::string(e.what()) == "n = 777 needs about 50 MB for the engine; 30 MB are available";
        }
    });
    until([&] { return budget.waiting() == 1; });
    available = 30 * MB;  // another process took memory meanwhile
    held = MemoryBudget::Reservation();
    waiter.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(budget.reserved(), 0u);
    EXPECT_EQ(budget.waiting(), 0);
}

// A thread that holds part of the budget never waits for more: the call inside a large call
// (the engine inside a KS probability) takes nothing more.
TEST(MemoryBudget, HoldInsideAHoldTakesNothing) {
    const BudgetOfSize budget(200 * MB);
    const bandcore::detail::EngineMemoryHold outer(150 * MB, [] { return std::string("outer"); });
    EXPECT_EQ(MemoryBudget::process().reserved(), 150 * MB);
    const bandcore::detail::EngineMemoryHold inner(150 * MB, [] { return std::string("inner"); });
    EXPECT_EQ(MemoryBudget::process().reserved(), 150 * MB);
}

// With 100 MB available a call for n = 10^7 (about 1.3 GB) is refused at once, before the band
// is built, by every entry point with its own error; small calls skip the budget and run even
// when nothing is available.
TEST(EngineMemory, CallThatCannotFitIsRefusedAtOnce) {
    const BudgetOfSize budget(100 * MB);
    const int n = 10000000;
    const bandcore::Distribution uniform = bandcore::Distribution::parse("uniform:0,1");
    const bool measured = !address_sanitizer && reset_peak();
    const std::uint64_t growth = peak_growth([&] {
        try {
            bandcore::ks_sf(n, 0.0004, uniform);
            ADD_FAILURE() << "ks_sf(10^7) ran in 100 MB";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "n = 10000000 needs about 1.3 GB for the engine; 100 MB are available");
        }
    });
    if (measured) {
        EXPECT_LT(growth, 20 * MB);
    }
    EXPECT_EQ(MemoryBudget::process().reserved(), 0u);

    const std::string ecdf_refusal = "n = 10000000 needs about 771 MB for the engine; 100 MB are available";
    const std::vector<double> none;
    try {
        bandcore::ecdf_band_probability(n, none, none);
        ADD_FAILURE() << "ecdf_band_probability(10^7) ran in 100 MB";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), ecdf_refusal);
    }
    // The programs' entry points report it as they report bad input.
    try {
        ecdf_noncrossing_probability(n, none, none, false);
        ADD_FAILURE() << "ecdf_noncrossing_probability(10^7) ran in 100 MB";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), ecdf_refusal);
    }
    EXPECT_THROW(bandcore::poisson_band_probability(1e9, none, none), std::invalid_argument);
    EXPECT_THROW(poisson_process_crossing_probability(1e9, none, none), std::runtime_error);
    try {
        bandcore::ks_sf_batch(n, std::vector<double>(40, 0.0004), uniform, 40);
        ADD_FAILURE() << "ks_sf_batch(10^7) ran in 100 MB";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "n = 10000000 needs about 1.3 GB for the engine; 100 MB are available");
    }

    const BudgetOfSize nothing(0);
    EXPECT_GT(bandcore::ks_sf(1000, 0.05, uniform), 0.01);
}

// The two-sample engine's memory is known before it is taken too, with the same sentence: the
// test of samples (before they are copied and sorted), of counted data, and the law's tails and
// critical value, each refused at once in 100 MB.
TEST(EngineMemory, TwoSampleCallThatCannotFitIsRefusedAtOnce) {
    const BudgetOfSize budget(100 * MB);
    const std::int64_t half = 50000000;
    const std::string refusal = "m = 50000000, n = 50000000 needs about 1.2 GB for the engine; 100 MB are available";
    const auto refused_with = [](const std::string& expected, const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "ran in 100 MB";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    };
    const bool measured = !address_sanitizer && reset_peak();
    const std::uint64_t growth = peak_growth([&] {
        refused_with(refusal, [&] { bandcore::ks_2samp_counts({1, 2, 3}, {half - 1, 0, 1}, {1, half - 2, 1}); });
        // Sizes that differ by one: equal sizes without ties take the closed form, no engine.
        const bandcore::Ks2SampDistribution law(half - 1, half);
        const std::string law_refusal =
            "m = 49999999, n = 50000000 needs about 1.2 GB for the engine; 100 MB are available";
        refused_with(law_refusal, [&] { sf(law, 0.001); });
        refused_with(law_refusal, [&] { isf(law, 0.05); });
        const double closed = sf(bandcore::Ks2SampDistribution(half, half), 0.0002);
        EXPECT_GT(closed, 0.01);
        EXPECT_LT(closed, 0.9);
    });
    if (measured) {
        EXPECT_LT(growth, 20 * MB);
    }
    // One value against 3 million: 3 million sorted copies and pooled blocks.
    const std::vector<double> one = {0.5}, many(3000000, 1.0);
    refused_with("m = 1, n = 3000000 needs about 145 MB for the engine; 100 MB are available",
                 [&] { bandcore::ks_2samp(one, many); });
    EXPECT_EQ(MemoryBudget::process().reserved(), 0u);
    // The estimate bounds what the test takes: 145 MB for one value against 3 million.
    if (!address_sanitizer && reset_peak()) {
        std::vector<double> spread(3000000);
        for (std::size_t i = 0; i < spread.size(); ++i) spread[i] = static_cast<double>(i * 7919 % spread.size());
        const BudgetOfSize plenty(100000 * MB);
        EXPECT_LT(peak_growth([&] { bandcore::ks_2samp(one, spread); }), 145 * MB);
    }
    const BudgetOfSize nothing(0);
    EXPECT_GT(bandcore::ks_2samp_counts({1, 2}, {30, 20}, {20, 30}).pvalue, 0.01);
}

// A batch of large calls on more workers than fit together runs them in turn, with the results
// of single calls.
TEST(EngineMemory, BatchOfLargeCallsRunsAsManyAsFit) {
    const bandcore::Distribution uniform = bandcore::Distribution::parse("uniform:0,1");
    const int n = 400000;
    const std::uint64_t call = bandcore::detail::ks_engine_bytes(n, 0);
    ASSERT_GE(call, bandcore::detail::budgeted_call_bytes);
    std::vector<double> d, single;
    for (int i = 0; i < 4; ++i) {
        d.push_back((1.0 + 0.2 * i) / std::sqrt(n));
        single.push_back(bandcore::ks_sf(n, d.back(), uniform));
    }
    const BudgetOfSize two_calls(call * 5 / 2);
    EXPECT_EQ(bandcore::ks_sf_batch(n, d, uniform, 4), single);
    EXPECT_EQ(MemoryBudget::process().reserved(), 0u);
}
