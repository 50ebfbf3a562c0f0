// Cancellation: a token set before a call, or from another thread while it runs, stops every
// long computation with bandcore::Cancelled; the threads it started are gone afterwards (and
// the sanitizer build finds no leak); a token that is not set changes no result.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/boundary_crossing.hpp>
#include <bandcore/cancel.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>

#include "two_sided/two_sided_engine.hpp"

using bandcore::detail::two_sided_poisson_recursion_stepwise;
using bandcore::detail::TwoSidedEngineOptions;

using bandcore::Cancelled;
using bandcore::CancelScope;
using bandcore::CancelToken;
using bandcore::Distribution;

namespace {
// The threads of this process (Linux).
int thread_count() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
}

std::vector<double> normal_sample(std::size_t size) {
    std::vector<double> sample(size);
    for (std::size_t i = 0; i < size; ++i) sample[i] = 0.37 * static_cast<double>(i % 101) - 0.11 * (i % 7);
    return sample;
}

// Every long call of the library on moderate sizes, each returning a number.
std::vector<std::pair<std::string, std::function<double()>>> long_calls() {
    const Distribution uniform = Distribution::parse("uniform:0,1");
    const Distribution poisson = Distribution::parse("poisson:4");
    const bandcore::BoundarySteps band = bandcore::ks_band(2000, 0.03, uniform);
    const bandcore::BoundarySteps upper = bandcore::ks_band(500, 0.05, uniform, bandcore::Alternative::greater);
    const auto one_sided = [upper](bandcore::OneSidedMethod method) {
        return [upper, method] { return bandcore::ecdf_one_sided_noncrossing(500, upper.h_steps, false, method); };
    };
    return {
        {"ks_sf", [=] { return bandcore::ks_sf(2000, 0.03, uniform); }},
        {"ks_cdf", [=] { return bandcore::ks_cdf(2000, 0.03, poisson); }},
        {"ks_sf_cdf", [=] { return bandcore::ks_sf_cdf(2000, 0.03, uniform).sf; }},
        {"ks_test", [=] { return bandcore::ks_test(normal_sample(2000), Distribution::parse("normal:15,10")).pvalue; }},
        {"ks_critical_value", [=] { return bandcore::ks_critical_value(300, 0.05, uniform).value; }},
        {"ks_confidence_band", [=] { return bandcore::ks_confidence_band(normal_sample(300), 0.05).d; }},
        {"ks_power", [=] { return bandcore::ks_power(2000, 0.03, uniform, Distribution::parse("beta:1.1,1")); }},
        {"ecdf_band_probability",
         [=] { return bandcore::ecdf_band_probability(2000, band.g_steps, band.h_steps).crossing; }},
        {"poisson_band_probability",
         [=] { return bandcore::poisson_band_probability(2000, band.g_steps, band.h_steps).crossing; }},
        {"stepwise engine",
         [=] {
             TwoSidedEngineOptions options;
             options.print_crossing_notice = false;
             return two_sided_poisson_recursion_stepwise(2000, band.g_steps, band.h_steps, options).probs[2000];
         }},
        {"reference engine",
         [=] { return poisson_process_noncrossing_probability_reference(2000, band.g_steps, band.h_steps, false)[0]; }},
        {"one-sided polynomial", one_sided(bandcore::OneSidedMethod::polynomial)},
        {"one-sided n2", one_sided(bandcore::OneSidedMethod::n2)},
        {"one-sided n2logn", one_sided(bandcore::OneSidedMethod::n2logn)},
        {"ks_sf_batch",
         [=] {
             return bandcore::ks_sf_batch(2000, {0.03, 0.04, 0.05}, uniform, 2)[0];
         }},
        {"ks_cdf_batch",
         [=] {
             return bandcore::ks_cdf_batch(2000, {0.03, 0.04, 0.05}, poisson, 2)[0];
         }},
        {"ks_test_batch",
         [=] {
             return bandcore::ks_test_batch({normal_sample(500), normal_sample(700)}, poisson, 2)[0].pvalue;
         }},
        {"bootstrap_ks_test",
         [=] { return bandcore::bootstrap_ks_test(normal_sample(200), "normal", 300, 7, 2).pvalue; }},
        {"ks_2samp", [=] { return bandcore::ks_2samp(normal_sample(3000), normal_sample(2000)).pvalue; }},
        {"ks_2samp_counts in blocks of ties",
         [=] {
             return bandcore::ks_2samp_counts({1, 2, 3, 4, 5}, {2000, 2000, 2000, 2000, 2000},
                                              {2250, 2000, 2000, 2000, 1750})
                 .pvalue;
         }},
        {"Ks2SampDistribution isf", [=] { return isf(bandcore::Ks2SampDistribution(3000, 2000), 0.05); }},
        {"sup_test",
         [=] {
             return bandcore::sup_test(normal_sample(2000), Distribution::parse("normal:15,10"),
                                       bandcore::SupStatistic::berk_jones)
                 .pvalue;
         }},
        {"sup_critical_value",
         [=] {
             return bandcore::sup_critical_value(300, 0.05, bandcore::SupBandStatistic(bandcore::SupStatistic::renyi),
                                                 uniform)
                 .value;
         }},
    };
}

// Runs call on a thread of its own under a scope of token, sets the token after `delay` and
// tells whether the call threw Cancelled (it must not finish first: the calls given here run
// for seconds).
bool cancelled_while_running(const std::function<void()>& call, std::chrono::milliseconds delay) {
    CancelToken token;
    bool cancelled = false;
    std::thread worker([&] {
        const CancelScope scope(token);
        try {
            call();
        } catch (const Cancelled&) {
            cancelled = true;
        }
    });
    std::this_thread::sleep_for(delay);
    token.cancel();
    worker.join();
    return cancelled;
}
}  // namespace

TEST(Cancellation, ScopesNestAndEndWithTheirBlock) {
    EXPECT_EQ(bandcore::current_cancel_token(), nullptr);
    CancelToken outer_token, inner_token;
    {
        const CancelScope outer(outer_token);
        EXPECT_EQ(bandcore::current_cancel_token(), &outer_token);
        {
            const CancelScope inner(inner_token);
            EXPECT_EQ(bandcore::current_cancel_token(), &inner_token);
            const CancelScope none(nullptr);
            EXPECT_EQ(bandcore::current_cancel_token(), nullptr);
        }
        EXPECT_EQ(bandcore::current_cancel_token(), &outer_token);
        // Another thread watches nothing until it opens a scope of its own.
        std::thread([] { EXPECT_EQ(bandcore::current_cancel_token(), nullptr); }).join();
        EXPECT_NO_THROW(bandcore::throw_if_cancelled());
        outer_token.cancel();
        EXPECT_TRUE(outer_token.cancelled());
        EXPECT_THROW(bandcore::throw_if_cancelled(), Cancelled);
    }
    EXPECT_EQ(bandcore::current_cancel_token(), nullptr);
    EXPECT_NO_THROW(bandcore::throw_if_cancelled());
    // Not an input error: handlers of std::runtime_error and std::invalid_argument let it pass.
    static_assert(!std::is_base_of_v<std::runtime_error, Cancelled>);
    static_assert(std::is_base_of_v<std::exception, Cancelled>);
    EXPECT_STREQ(Cancelled().what(), "interrupted");
}

TEST(Cancellation, TokenSetBeforehandStopsEveryLongCall) {
    const int threads_before = thread_count();
    CancelToken token;
    token.cancel();
    const CancelScope scope(token);
    for (const auto& [name, call] : long_calls()) EXPECT_THROW(call(), Cancelled) << name;
    EXPECT_EQ(thread_count(), threads_before);
}

TEST(Cancellation, TokenNotSetChangesNoResult) {
    for (const auto& [name, call] : long_calls()) {
        const double free = call();
        CancelToken token;
        const CancelScope scope(token);
        EXPECT_EQ(call(), free) << name;
    }
}

TEST(Cancellation, StopsALongComputationFromAnotherThread) {
    // Seconds each without the token (n = 10^6 needs a second, certifying run), stopped early
    // in their first run.
    const Distribution uniform = Distribution::parse("uniform:0,1");
    const double small_before = bandcore::ks_sf(300, 0.07, uniform);
    const int threads_before = thread_count();
    EXPECT_TRUE(
        cancelled_while_running([&] { bandcore::ks_sf_cdf(1000000, 0.003, uniform); }, std::chrono::milliseconds(100)));
    EXPECT_TRUE(cancelled_while_running(
        [&] {
            // Tails near 1e-3: smaller ones take the one-sided sums, in milliseconds.
            bandcore::ks_sf_batch(1000000, {0.0019, 0.002, 0.0021}, uniform, 2);
        },
        std::chrono::milliseconds(100)));
    EXPECT_TRUE(
        cancelled_while_running([&] { bandcore::bootstrap_ks_test(normal_sample(2000), "normal", 10000000, 3, 3); },
                                std::chrono::milliseconds(100)));
    // Two samples of 10^6 on a five-point scale: each block of ties in one hypergeometric step of
    // about 10^5 states (its polls used to come at the block's end only, tens of seconds apart).
    EXPECT_TRUE(cancelled_while_running(
        [&] {
            bandcore::ks_2samp_counts({1, 2, 3, 4, 5}, {200000, 200000, 200000, 200000, 200000},
                                      {225000, 200000, 200000, 200000, 175000});
        },
        std::chrono::milliseconds(100)));
    EXPECT_TRUE(cancelled_while_running([&] { isf(bandcore::Ks2SampDistribution(1000000, 1000001), 0.05); },
                                        std::chrono::milliseconds(100)));
    // Every thread the pools started has been joined.
    EXPECT_EQ(thread_count(), threads_before);
    // And the next call computes as ever.
    EXPECT_EQ(bandcore::ks_sf(300, 0.07, uniform), small_before);
}

// The watcher of the bindings: the body runs on a thread of its own and is stopped once the
// watcher says so; without an interrupt its result and its exceptions come back unchanged.
TEST(Cancellation, RunWatchedStopsTheBodyWhenTheWatcherSaysSo) {
    const int threads_before = thread_count();
    int checks = 0;
    EXPECT_THROW(bandcore::run_watched(
                     [] {
                         for (;;) {
                             bandcore::throw_if_cancelled();
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                         }
                     },
                     [&] { return ++checks == 3; }),
                 bandcore::Cancelled);
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(thread_count(), threads_before);

    EXPECT_EQ(bandcore::run_watched([] { return 42; }, [] { return false; }), 42);
    EXPECT_THROW(bandcore::run_watched([]() -> int { throw std::invalid_argument("bad"); }, [] { return false; }),
                 std::invalid_argument);
}
