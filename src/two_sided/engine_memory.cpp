#include "two_sided/engine_memory.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include <bandcore/errors.hpp>

#include "numerics/banded_convolution.hpp"
#include "numerics/poisson_pmf_band.hpp"
#include "two_sided/block_shape.hpp"
#include "two_sided/merged_bounds.hpp"

namespace bandcore::detail {
namespace {

// What the engine allocates, restated from its units (a test measures the estimate against the
// engine's peak resident memory, so that a change there shows):
// - block_recursion.cpp: zeros around the count vectors; the most bounds in a block, and the
//   automatic block rate, at most max(4, 0.1 W^0.75) for a window of W <= m counts (the
//   constants of block_shape.hpp, which the engine runs by).
constexpr double count_vector_padding = front_padding + banded_padding;
// - poisson_pmf_band.hpp: a cached band holds a high and a low double per term, its build a
//   long double per term and one per term below the mode; each of the block engine's three
//   caches (single steps, strips, blocks) remembers PoissonPMFBands::cache_size bands.
constexpr double band_term_bytes = 16;
constexpr double band_build_term_bytes = 32;
constexpr double cached_bands = PoissonPMFBands::cache_size;
constexpr double band_caches = 3;
// A band ends where its tails fall below the tail bound. The certification's last retry keeps
// every term, which stops only where the PMF underflows in long double, below e^-11399.6; the
// plain crossing probability keeps every term above 1e-320 (e^-736.8), and the tests of its
// tails carry a factor of at most lambda <= 10^9 (e^20.8) on top.
constexpr double every_term_log = 11410;
constexpr double plain_crossing_log = 760;

// The most terms of a Poisson(lambda) band whose tails are cut at e^-T: by the Bernstein bounds
// P(X >= lambda + x) <= exp(-x^2 / (2 (lambda + x / 3))) and P(X <= lambda - x) <=
// exp(-x^2 / (2 lambda)), the band lies within lambda - sqrt(2 T lambda) .. lambda + T/3 +
// sqrt(T^2/9 + 2 T lambda), at most 4T/3 + 2 sqrt(2 T lambda) + 2 terms. The bound is concave in
// lambda, which the caches' bound below uses.
double band_terms(double lambda, double T) { return 4 * T / 3 + 2 * std::sqrt(2 * T * lambda) + 2; }

// The terms of a cache's 16 bands, whatever their rates, when the rates of the intervals they
// were built for sum to at most `rate_sum` (each band serves intervals of its own, disjoint from
// the others'): by concavity, sum sqrt(lambda_i) <= sqrt(16 rate_sum).
double cache_terms(double rate_sum, double T) {
    return cached_bands * (4 * T / 3 + 2) + 2 * std::sqrt(2 * T) * std::sqrt(cached_bands * rate_sum);
}

}  // namespace

std::uint64_t two_sided_engine_bytes(double intensity, std::size_t g_count, std::size_t h_count, bool uncapped_bands) {
    const double steps = static_cast<double>(g_count) + static_cast<double>(h_count);
    const double m = static_cast<double>(h_count) + 1;  // counts 0 .. h_count
    const double lambda = std::max(intensity, 0.0);
    // A block spans a rate of at most the automatic block rate for a window of at most m counts,
    // and so do the intervals its strips take step by step.
    const double block_rate = std::max(minimum_block_rate, block_rate_factor * std::pow(m, block_rate_exponent));
    // The caches' bands: the single steps' may come from any gaps (their rates sum to at most
    // the intensity), the blocks' and the strips' have rates of at most the block rate. The
    // longest band (built with long double scratch) is a single step's.
    const auto caches = [&](double T) {
        return cache_terms(lambda, T) +
               2 * std::min(cache_terms(2 * lambda, T), cached_bands * band_terms(block_rate, T));
    };
    // With capped bands no band is longer than the m counts.
    double longest_band = std::min(m, band_terms(lambda, every_term_log));
    double cached = std::min(band_caches * cached_bands * m, caches(every_term_log));
    // The largest count a band reaches: the overshoot's weights hold one double per count up to
    // it (the longest gap's rate is at most the intensity).
    const double farthest = std::min(m, lambda + band_terms(lambda, every_term_log));
    if (uncapped_bands) {
        longest_band = std::max(longest_band, band_terms(lambda, plain_crossing_log));
        cached = std::max(cached, caches(plain_crossing_log));
    }
    const double bands = band_term_bytes * cached + band_build_term_bytes * longest_band;
    const double weights = 8 * farthest;
    // The strips of a block: the lower and the upper one, two vectors each, of twice the block
    // band's reach (its largest count) and the block's steps.
    const double block_reach = std::min(uncapped_bands ? std::numeric_limits<double>::infinity() : m,
                                        block_rate + band_terms(block_rate, every_term_log));
    const double strips = 8 * (8 * block_reach + 2 * std::min(steps, static_cast<double>(maximum_block_bounds)) + 132);
    // The merged bounds (and END), the half-length buffer of their stable sort, which is gone
    // before the count vectors come; two count vectors; the result, and the previous one while
    // a retry runs.
    const double bounds = sizeof(Bound) * (steps + 1);
    const double sorting = bounds + sizeof(Bound) * (steps / 2 + 1) + 8 * m;
    const double running = bounds + 2 * 8 * (m + count_vector_padding) + 2 * 8 * m + bands + strips + weights;
    const double total = std::max(sorting, running);
    if (!(total < 1.8e19)) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(std::ceil(total));
}

std::string poisson_problem(double intensity, std::size_t h_count) {
    char text[96];
    std::snprintf(text, sizeof text, "a Poisson process of intensity %g with %zu upper steps", intensity, h_count);
    return text;
}

}  // namespace bandcore::detail
