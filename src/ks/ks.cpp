/*
 * Computes the one-sample KS statistic and its probabilities under an F that may have jumps. The
 * sample size, d and the jumps of F become two lists of band steps, which the boundary-crossing
 * engine turns into probabilities that are clamped before they are returned. The test joins both
 * halves: it measures the statistic on the sample, then asks for the upper tail at that value.
 */
#include <bandcore/ks.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <bandcore/boundary_crossing.hpp>

#include "ks/ks_band_steps.hpp"
#include "numerics/clamped_probability.hpp"

namespace bandcore {
namespace {
// The jump tests of the band are made this far inside the probability scale, so that a step
// exactly on a jump's end keeps its continuous value and a distance equal to d counts as
// reaching d (the tolerance of the tables' construction).
constexpr double jump_test_tolerance = 1e-10;

// Only NaN is refused for d: a negative or infinite value passes, since the band clamps its steps
// to [0, 1].
void check_n_and_d(int n, double d) {
    if (n < 0 || n > max_ks_n) {
        throw std::invalid_argument("sample size " + std::to_string(n) + " is outside 0 .. " +
                                    std::to_string(max_ks_n));
    }
    if (std::isnan(d)) throw std::invalid_argument("the statistic value d is not a number");
}
}  // namespace

BoundarySteps ks_band(int n, double d, const Distribution& F) {
    check_n_and_d(n, d);
    BoundarySteps steps;
    if (n == 0) return steps;  // no samples: no steps
    std::vector<double> bottom, top;
    bottom.reserve(F.jumps().size());
    top.reserve(F.jumps().size());
    // The step routine searches both lists by bisection, so the jumps must stay in ascending order
    // and the two lists must match index by index.
    for (const Distribution::Jump& jump : F.jumps()) {
        bottom.push_back(jump.bottom);
        top.push_back(jump.top);
    }
    steps.g_steps.reserve(static_cast<std::size_t>(n));
    steps.h_steps.reserve(static_cast<std::size_t>(n));
    ks_band_steps(
        n, d, jump_test_tolerance, bottom, top, static_cast<int>(bottom.size()),
        [&](double v) { steps.g_steps.push_back(v); }, [&](double v) { steps.h_steps.push_back(v); });
    return steps;
}

// Between sample values the empirical CDF is constant and F does not fall, so the largest distance
// is found at a sample value or just to its left. An empty sample skips the loop and returns the
// default result.
KsStatistic ks_statistic(const std::vector<double>& sample_in, const Distribution& F) {
    std::vector<double> sample = sample_in;
    for (double x : sample) {
        if (!std::isfinite(x)) throw std::invalid_argument("the sample holds a value that is not a finite number");
    }
    std::sort(sample.begin(), sample.end());
    const double N = static_cast<double>(sample.size());
    KsStatistic result;
    const auto consider = [&](double difference, double x) {
        // The strict comparison keeps the smallest x among equal distances; sign 1 means the
        // empirical CDF lies above F.
        if (std::fabs(difference) > result.value) {
            result.value = std::fabs(difference);
            result.location = x;
            result.sign = difference > 0 ? 1 : -1;
        }
    };
    std::size_t below = 0;  // sample values < the current one
    while (below < sample.size()) {
        const double x = sample[below];
        std::size_t upto = below;
        while (upto < sample.size() && sample[upto] == x) ++upto;
        // A run of equal values is a single step, compared with F before and after it. For 0.2,
        // 0.2, 0.5 and F uniform on [0, 1], the differences are -0.2 and 0.467 at 0.2, then 0.167
        // and 0.5 at 0.5: the statistic is 0.5.
        consider(static_cast<double>(below) / N - F.left_limit(x), x);
        consider(static_cast<double>(upto) / N - F.cdf(x), x);
        below = upto;
    }
    return result;
}

double ks_sf(int n, double d, const Distribution& F) {
    const BoundarySteps band = ks_band(n, d, F);
    return detail::clamped_probability(ecdf_band_crossing(n, band.g_steps, band.h_steps));
}

// Asks the engine for the noncrossing probability itself; 1 - ks_sf would lose the digits of a
// small value.
double ks_cdf(int n, double d, const Distribution& F) {
    const BoundarySteps band = ks_band(n, d, F);
    return detail::clamped_probability(ecdf_band_noncrossing(n, band.g_steps, band.h_steps));
}

// Both tails come from one band and one engine call, cheaper than calling ks_sf and ks_cdf in
// turn.
KsProbabilities ks_sf_cdf(int n, double d, const Distribution& F) {
    const BoundarySteps band = ks_band(n, d, F);
    const BandProbability both = ecdf_band_probability(n, band.g_steps, band.h_steps);
    KsProbabilities result;
    result.sf = detail::clamped_probability(both.crossing);
    result.cdf = detail::clamped_probability(both.noncrossing);
    result.underflow = both.underflow;
    return result;
}

KsTestResult ks_test(const std::vector<double>& sample, const Distribution& F) {
    if (sample.empty()) throw std::invalid_argument("the sample is empty");
    // Compared as size_t, before the size is narrowed to int below.
    if (sample.size() > static_cast<std::size_t>(max_ks_n)) {
        throw std::invalid_argument("the sample holds more than " + std::to_string(max_ks_n) + " values");
    }
    const KsStatistic statistic = ks_statistic(sample, F);
    KsTestResult result;
    result.n = static_cast<int>(sample.size());
    result.statistic = statistic.value;
    result.location = statistic.location;
    result.sign = statistic.sign;
    result.pvalue = ks_sf(result.n, statistic.value, F);
    // The sample itself attains the statistic, so its p-value is positive: a 0 is a value
    // below the smallest normal double.
    result.underflow = result.pvalue == 0;
    return result;
}

}  // namespace bandcore
