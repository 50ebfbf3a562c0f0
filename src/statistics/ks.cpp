#include <bandcore/ks.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include <bandcore/band_statistic.hpp>
#include <bandcore/boundary_crossing.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks_distribution.hpp>

#include "distributions/distribution_model.hpp"
#include "statistics/ks_band_steps.hpp"
#include "statistics/ks_checks.hpp"
#include "statistics/ks_tail.hpp"
#include "statistics/ks_test_parts.hpp"
#include "statistics/ks_windowed.hpp"
#include "statistics/test_parts.hpp"
#include "two_sided/engine_memory.hpp"

namespace bandcore {
namespace {
// The jump tests of the band are made this far inside the probability scale, so that a step
// exactly on a jump's end keeps its continuous value and a distance equal to d counts as
// reaching d (the tolerance of the tables' construction).
constexpr double jump_test_tolerance = 1e-10;

using detail::check_ks_n_and_d;

using detail::keep_exact_steps_ascending;
using detail::low_from_upper_tail;

// The jumps' probability ranges of ks_band for a list given by its caller (those of a
// Distribution hold by construction).
void check_jumps(const std::vector<double>& bottom, const std::vector<double>& top, double tolerance) {
    if (bottom.size() != top.size()) {
        throw input_error("the jumps have " + std::to_string(bottom.size()) + " bottoms but " +
                          std::to_string(top.size()) + " tops");
    }
    for (std::size_t j = 0; j < bottom.size(); ++j) {
        if (!(0 <= bottom[j] && bottom[j] <= top[j] && top[j] <= 1)) {
            throw input_error("jump " + std::to_string(j) + " does not satisfy 0 <= bottom <= top <= 1");
        }
        if (j > 0 && !(top[j - 1] <= bottom[j])) {
            throw input_error("jump " + std::to_string(j) + " begins below the top of the jump before it");
        }
    }
    if (!(tolerance >= 0 && tolerance < 1)) throw input_error("the jump tolerance must lie in [0, 1)");
}

// The band's steps: the continuous band with the steps inside a jump moved to its end; with
// their low parts when `with_lows` (the jumps' ends then with bottom_low and top_low).
BoundarySteps band_of_jumps(int n, double d, const std::vector<double>& bottom, const std::vector<double>& top,
                            double tolerance, bool with_lows, const std::vector<double>& bottom_low = {},
                            const std::vector<double>& top_low = {}) {
    BoundarySteps steps;
    if (n == 0) return steps;  // no samples: no steps
    const auto count = static_cast<std::size_t>(n);
    steps.g_steps.reserve(count);
    steps.h_steps.reserve(count);
    if (with_lows) {
        steps.g_low.reserve(count);
        steps.h_low.reserve(count);
    }
    detail::ks_band_steps(
        n, d, tolerance, bottom, top, static_cast<int>(bottom.size()),
        [&](double v, double low) {
            steps.g_steps.push_back(v);
            if (with_lows) steps.g_low.push_back(low);
        },
        [&](double v, double low) {
            steps.h_steps.push_back(v);
            if (with_lows) steps.h_low.push_back(low);
        },
        bottom_low, top_low);
    if (with_lows) {
        keep_exact_steps_ascending(steps.g_steps, steps.g_low);
        keep_exact_steps_ascending(steps.h_steps, steps.h_low);
    }
    return steps;
}

// A KS probability of a large n holds its estimate of the process's memory budget from before
// the band is built until the engine is done (the engine's own hold is then inside it); n is
// checked first, so that an n out of range is reported as such.
detail::EngineMemoryHold ks_memory(int n, double d, const Distribution& F, std::uint64_t extra = 0) {
    check_ks_n_and_d(n, d);
    return detail::EngineMemoryHold(detail::ks_engine_bytes(n, F.jumps().size()) + extra,
                                    [n] { return "n = " + std::to_string(n); });
}
}  // namespace

Alternative parse_alternative(const std::string& text) {
    // scipy's abbreviations ('t', 'g', 'l', any case) and R's partial matching of
    // c("two.sided", "less", "greater") are both prefixes of the names in any case.
    std::string lower;
    for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto abbreviates = [&lower](const std::string& name) {
        return !lower.empty() && name.compare(0, lower.size(), lower) == 0;
    };
    if (abbreviates("two-sided") || abbreviates("two.sided") || abbreviates("two_sided")) return Alternative::two_sided;
    if (abbreviates("less")) return Alternative::less;
    if (abbreviates("greater")) return Alternative::greater;
    throw input_error("unknown alternative '" + text +
                      "' (expected two-sided, less or greater, or an abbreviation: 't', 'l', 'g')");
}

const char* to_string(Alternative alternative) {
    switch (alternative) {
        case Alternative::less:
            return "less";
        case Alternative::greater:
            return "greater";
        case Alternative::two_sided:
            break;
    }
    return "two-sided";
}

BoundarySteps ks_band(int n, double d, const Distribution& F) {
    check_ks_n_and_d(n, d);
    std::vector<double> bottom, top;
    bottom.reserve(F.jumps().size());
    top.reserve(F.jumps().size());
    std::vector<double> bottom_low, top_low;  // the jumps' ends near 1 from F's upper tail
    bottom_low.reserve(F.jumps().size());
    top_low.reserve(F.jumps().size());
    for (const Distribution::Jump& jump : F.jumps()) {
        bottom.push_back(jump.bottom);
        top.push_back(jump.top);
        bottom_low.push_back(jump.bottom > 0.5 ? low_from_upper_tail(jump.bottom, F.upper_tail_from(jump.location))
                                               : 0);
        top_low.push_back(jump.top > 0.5 ? low_from_upper_tail(jump.top, F.upper_tail(jump.location)) : 0);
    }
    return band_of_jumps(n, d, bottom, top, jump_test_tolerance, true, bottom_low, top_low);
}

BoundarySteps ks_band(int n, double d, const std::vector<double>& jump_bottoms, const std::vector<double>& jump_tops,
                      double tolerance) {
    check_ks_n_and_d(n, d);
    check_jumps(jump_bottoms, jump_tops, tolerance);
    // The doubles alone: these steps serve boundary files (bandrun's tables), whose lists of
    // doubles are the steps.
    return band_of_jumps(n, d, jump_bottoms, jump_tops, tolerance, false);
}

BoundarySteps ks_band(int n, double d, const Distribution& F, Alternative alternative) {
    BoundarySteps steps = ks_band(n, d, F);
    // The lower boundary n (t - d) is crossed exactly when F - F_n reaches d (D_n-), the upper
    // n (t + d) when F_n - F does (D_n+); the jump rule moves each step on its own, so each
    // half of the band is the band of its one-sided statistic.
    if (alternative == Alternative::greater) {
        steps.g_steps.clear();
        steps.g_low.clear();
    }
    if (alternative == Alternative::less) {
        steps.h_steps.assign(steps.h_steps.size(), 0.0);
        steps.h_low.clear();
    }
    return steps;
}

KsStatistic ks_statistic(const std::vector<double>& sample, const Distribution& F, Alternative alternative) {
    require_finite_sample(sample);
    return detail::ks_statistic_of_checked(sample, F, alternative);
}

KsStatistic detail::ks_statistic_of_checked(const std::vector<double>& sample_in, const Distribution& F,
                                            Alternative alternative) {
    std::vector<double> sample = sample_in;
    std::sort(sample.begin(), sample.end());
    const double N = static_cast<double>(sample.size());
    KsStatistic result;
    const auto consider = [&](double fraction, double level, double x) {
        detail::consider_difference(result, alternative, fraction - level, x, level);
    };
    std::size_t below = 0;  // sample values < the current one
    while (below < sample.size()) {
        const double x = sample[below];
        std::size_t upto = below;
        while (upto < sample.size() && sample[upto] == x) ++upto;
        consider(static_cast<double>(below) / N, F.left_limit(x), x);
        consider(static_cast<double>(upto) / N, F.cdf(x), x);
        below = upto;
    }
    return result;
}

// One side too goes to the two-sided engine, with the other side uncrossable: its crossing
// probability is a sum of positive terms, where 1 - P(no crossing) of a one-sided method would
// cancel for a small tail, and on the one-sided KS band it is also the faster and the more
// accurate for P(no crossing) (the tests compare the two; figures in docs/accuracy.md).
// A small tail of a continuous F is certified by the one-sided sums alone (ks_tail.hpp).
double ks_sf(int n, double d, const Distribution& F, Alternative alternative) {
    if (const auto large = detail::ks_large_n_probabilities(n, d, F, alternative)) return large->sf;
    if (const auto known = detail::ks_probabilities_outside_range(n, d)) return known->sf;
    if (F.is_continuous()) {
        if (const auto tail = detail::ks_tail_sf(n, d, alternative)) return *tail;
    }
    return band_statistic_sf(KsBandStatistic(alternative), n, d, F);
}

double ks_cdf(int n, double d, const Distribution& F, Alternative alternative) {
    if (const auto large = detail::ks_large_n_probabilities(n, d, F, alternative)) return large->cdf;
    if (const auto known = detail::ks_probabilities_outside_range(n, d)) return known->cdf;
    return band_statistic_cdf(KsBandStatistic(alternative), n, d, F);
}

KsProbabilities ks_sf_cdf(int n, double d, const Distribution& F, Alternative alternative) {
    if (const auto large = detail::ks_large_n_probabilities(n, d, F, alternative)) return *large;
    if (const auto known = detail::ks_probabilities_outside_range(n, d)) return *known;
    return band_statistic_probabilities(KsBandStatistic(alternative), n, d, F);
}

namespace detail {
KsTestBeforePvalue ks_test_before_pvalue(const std::vector<double>& checked_sample, const Distribution& F,
                                         Alternative alternative) {
    CheckedSample measured = measure_sample(checked_sample, F);
    const KsStatistic statistic = ks_statistic_of_checked(measured.values, F, alternative);
    KsTestResult result = result_before_statistic(measured, F, alternative);
    result.statistic = statistic.value;
    result.location = statistic.location;
    result.level = statistic.level;
    result.sign = statistic.sign;
    return {result, std::move(measured.values)};
}
}  // namespace detail

KsTestResult ks_test(const std::vector<double>& sample, const Distribution& F, Alternative alternative) {
    detail::check_test_sample(sample);
    return detail::ks_test_of_checked(sample, F, alternative);
}

KsTestResult detail::ks_test_of_checked(const std::vector<double>& sample, const Distribution& F,
                                        Alternative alternative) {
    // With the three copies of the sample (8 bytes a value) that the checks and the statistic make.
    const auto memory = ks_memory(static_cast<int>(sample.size()), 0, F, std::uint64_t{24} * sample.size());
    const detail::KsTestBeforePvalue parts = detail::ks_test_before_pvalue(sample, F, alternative);
    KsTestResult result = parts.result;
    detail::set_test_pvalue(result, ks_sf(result.n, result.statistic, F, alternative),
                            [&] { return detail::values_on_unresolved_atoms(parts.values, F); });
    return result;
}

KsCriticalValue ks_critical_value(int n, double alpha, const Distribution& F, Alternative alternative) {
    detail::check_critical_value_request(n, alpha);
    return isf_details(KsDistribution(n, F, alternative), alpha, QuantileRule::attained);
}

}  // namespace bandcore
