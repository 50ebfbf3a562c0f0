// The window convolution (tilted FFTs, a Poisson kernel's closed-form spectrum, the kernel's
// own FFT) against sums of its terms in long double written here, on log-concave windows whose
// outputs span up to the fine relevance, and the FFT plans made from many threads at once.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "numerics/fftwconvolver.hpp"
#include "numerics/poisson_window_convolution.hpp"

namespace {
using bandcore::detail::ConvolutionWorkspace;
using bandcore::detail::WindowKernel;

// x[c] = 2^500 exp(-(c - centre)^2 / (2 spread^2)), c = 0 .. width - 1.
std::vector<double> log_concave_window(long width, double centre, double spread) {
    std::vector<double> x(static_cast<std::size_t>(width));
    for (long c = 0; c < width; ++c) {
        const double z = (static_cast<double>(c) - centre) / spread;
        x[static_cast<std::size_t>(c)] = std::ldexp(std::exp(-z * z / 2), 500);
    }
    return x;
}

// Output i, sum_c x[c] K(out_first + i - c), directly in long double.
long double direct_output(const std::vector<double>& x, const std::vector<long double>& terms, long first,
                          long out_first, long i) {
    long double total = 0;
    for (long c = 0; c < static_cast<long>(x.size()); ++c) {
        const long j = out_first + i - c - first;
        if (j >= 0 && j < static_cast<long>(terms.size())) total += x[static_cast<std::size_t>(c)] * terms[j];
    }
    return total;
}

struct Case {
    const char* what;
    long width;
    double centre, spread;  // of x
    bool poisson;           // Poisson(rate) kernel, else Binomial(trials, 0.3)
    double rate;
    long trials;
    long out_shift;  // out_first - the kernel's mean
    double relevance;
};
}  // namespace

TEST(WindowConvolution, AgreesWithSumsOfTerms) {
    const std::vector<Case> cases = {
        {"closed form, one tilt", 20000, 10000, 3000, true, 1e5, 0, 0, -60},
        {"closed form, window to exp(-72)", 20000, 10000, 830, true, 1e5, 0, 0, -60},
        {"kernel's FFT", 20000, 9000, 1500, true, 5000, 0, 0, -60},
        {"outputs far above the peak", 12000, 6000, 600, true, 4e4, 0, 5000, -60},
        {"outputs far below the peak", 12000, 6000, 600, true, 4e4, 0, -9000, -60},
        {"fine relevance", 6000, 3000, 80, true, 3e4, 0, 0, -760},
        {"binomial kernel", 10000, 5000, 1200, false, 0, 1000000, 0, -760},
    };
    for (const Case& c : cases) {
        const std::vector<double> x = log_concave_window(c.width, c.centre, c.spread);
        const double mean = c.poisson ? c.rate : 0.3 * static_cast<double>(c.trials);
        std::vector<long double> terms;
        long first = 0;
        const long double cut = -c.relevance + 12;
        long reach = 0;
        if (c.poisson) {
            const auto range = bandcore::detail::poisson_range(c.rate, cut);
            terms = bandcore::detail::poisson_terms(c.rate, range);
            first = range.first;
            reach = static_cast<long>(std::max(mean - static_cast<double>(range.first),
                                               static_cast<double>(range.first + range.count - 1) - mean)) +
                    1;
        } else {
            const auto range = bandcore::detail::binomial_range(c.trials, 0.3L, 0.7L, cut);
            terms = bandcore::detail::binomial_terms(c.trials, 0.3L, 0.7L, range);
            first = range.first;
        }
        const long out_first = static_cast<long>(mean) + c.out_shift, out_count = c.width;
        ConvolutionWorkspace workspace;
        std::vector<double> y;
        const WindowKernel kernel{terms, first, c.poisson ? static_cast<long double>(c.rate) : 0.0L, reach};
        bandcore::detail::window_convolution(x, kernel, out_first, out_count, c.relevance, workspace, y);
        ASSERT_EQ(static_cast<long>(y.size()), out_count) << c.what;
        // Every 97th output and the window's ends, against the sum of terms.
        std::vector<long> checked = {0, 1, out_count - 2, out_count - 1};
        for (long i = 0; i < out_count; i += 97) checked.push_back(i);
        std::vector<long double> truth;
        long double top = 0;
        for (const long i : checked) {
            truth.push_back(direct_output(x, terms, first, out_first, i));
            top = std::max(top, truth.back());
        }
        // The window's largest output, for the relevance: at the peak or at an end.
        const long double largest = std::max(top, direct_output(x, terms, first, out_first, 0));
        const long double floor = largest * expl(c.relevance);
        int compared = 0;
        for (std::size_t k = 0; k < checked.size(); ++k) {
            const double got = y[static_cast<std::size_t>(checked[k])];
            if (truth[k] >= floor) {
                EXPECT_NEAR(got / static_cast<double>(truth[k]), 1, 1e-12) << c.what << " output " << checked[k];
                ++compared;
            } else {
                EXPECT_LE(got, 2 * static_cast<double>(floor)) << c.what << " output " << checked[k];
            }
        }
        EXPECT_GT(compared, 20) << c.what;
    }
}

// FFTW's planner is not thread-safe: plans of many lengths made from many threads at once (the
// executors' and the window convolution's) must all work.
TEST(WindowConvolution, PlansFromManyThreads) {
    const std::vector<double> x = log_concave_window(3000, 1500, 400);
    const auto range = bandcore::detail::poisson_range(2000, 72);
    const std::vector<long double> terms = bandcore::detail::poisson_terms(2000, range);
    const long out_first = 2000 - 1000;
    std::vector<std::vector<double>> results(8);
    std::vector<double> sums(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            ConvolutionWorkspace workspace;
            // A different window length per thread: a different FFT length, a new plan.
            const std::vector<double> own(x.begin(), x.end() - 150 * t);
            bandcore::detail::window_convolution(own, {terms, range.first}, out_first, 2000, -60, workspace,
                                                 results[static_cast<std::size_t>(t)]);
            bandcore::detail::FFTWConvolver convolver(1000 + 97 * t);
            std::vector<double> a(static_cast<std::size_t>(1000 + 97 * t), 1.0), out(a.size());
            convolver.convolve_same_size(static_cast<int>(a.size()), a.data(), a.data(), out.data());
            sums[static_cast<std::size_t>(t)] = out.back();
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) {
        const std::vector<double> own(x.begin(), x.end() - 150 * t);
        const long i = 1000;
        const long double truth = direct_output(own, terms, range.first, out_first, i);
        EXPECT_NEAR(results[static_cast<std::size_t>(t)][i] / static_cast<double>(truth), 1, 1e-12) << t;
        EXPECT_NEAR(sums[static_cast<std::size_t>(t)], 1000 + 97 * t, 1e-9) << t;
    }
}
