#include "two_sided/windowed_chain.hpp"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

#include "numerics/poisson_window_convolution.hpp"
#include "runtime/cancel_poll.hpp"
#include "two_sided/merged_bounds.hpp"

namespace bandcore::detail {
namespace {
// The window is kept scaled so that its largest entry is this (a power of two: the scaling is
// exact), which leaves entries down to 1e-480 of it normal doubles.
constexpr int window_top_exponent = 500;
// Outputs below exp(relevance) of the largest are left out. The fine relevance: even through
// a continuation weight of 1 and the conditioning on N(1) = n (a factor of at most
// sqrt(2 pi n) < 10^5), such an output adds less than 1e-320 to either probability, below the
// smallest normal double. The coarse one, tried first: beyond a log-concave window's ends the
// left-out outputs hold at most about exp(-60) of its mass, less than 1e-21 of either
// probability after the conditioning and 1e-18 over a thousand places, which a probability of
// at least coarse_enough keeps within 1e-14 of itself.
constexpr double fine_relevance = -760;
constexpr double coarse_relevance = -60;
constexpr double coarse_enough = 1e-4;
// The kernel's terms below exp(relevance - kernel_margin) of its largest are left out: a
// left-out term times the window's largest entry is below the relevance of the outputs (a tiny
// output, a path that leaves the window, may well be a large entry times a tiny term of the
// kernel).
constexpr long double kernel_margin = 40;

const long double ln2 = 0.693147180559945309417232121458176568L;

// sum_{c = from}^{to} values[c - base] P(Poisson(mu) = n - c), c ascending and at most n, the
// weights by the ratios of neighbours with one taken afresh every 32 counts.
long double weighted_sum(const std::vector<double>& values, long base, long from, long to, long n, long double mu) {
    to = std::min(to, n);
    long double total = 0;
    if (from > to) return total;
    if (!(mu > 0)) {
        return n >= from && n <= to ? static_cast<long double>(values[static_cast<std::size_t>(n - base)]) : 0.0L;
    }
    long double weight = 0;
    for (long c = from, k = 0; c <= to; ++c, ++k) {
        const long m = n - c;
        weight = k % 32 == 0 ? poisson_pmf_extended(m, mu) : weight * static_cast<long double>(m + 1) / mu;
        total += values[static_cast<std::size_t>(c - base)] * weight;
    }
    return total;
}

// Scales the window so that its largest entry is 2^window_top_exponent; false when it is empty
// of mass.
bool rescale(std::vector<double>& x, long double& log_scale) {
    const double top = *std::max_element(x.begin(), x.end());
    if (!(top > 0)) return false;
    const int shift = window_top_exponent - std::ilogb(top);
    for (double& v : x) v = std::ldexp(v, shift);
    log_scale -= shift * ln2;
    return true;
}

BandProbability finish(long n, long double noncrossing, long double crossing) {
    const long double p0 = poisson_pmf_extended(n, static_cast<long double>(n));
    BandProbability result;
    const long double non = noncrossing / p0, cross = crossing / p0;
    result.noncrossing = static_cast<double>(std::min(non, 1.0L));
    result.crossing = static_cast<double>(std::min(cross, 1.0L));
    for (double* v : {&result.noncrossing, &result.crossing}) {
        if (*v < DBL_MIN) {
            result.underflow = result.underflow || *v > 0 || (v == &result.crossing ? cross > 0 : non > 0);
            *v = 0;
        }
    }
    return result;
}

BandProbability chain_run(long n, const std::vector<ChainPlace>& places, double relevance) {
    assert(!places.empty() && places.back().location == 1 && places.back().low == 0);
    std::vector<double> x{std::ldexp(1.0, window_top_exponent)};
    long a = 0;  // the count of x[0]
    long double log_scale = -window_top_exponent * ln2;
    double from = 0, from_low = 0;
    long double crossing = 0, noncrossing = 0;
    CancelPoll poll;
    for (const ChainPlace& place : places) {
        poll();
        const long double lambda = gap_rate(from, from_low, place.location, place.low, static_cast<double>(n));
        const long last = a + static_cast<long>(x.size()) - 1;
        if (&place == &places.back()) {
            const long double paths = weighted_sum(x, a, a, last, n, lambda) * expl(log_scale);
            (n >= place.lowest && n <= place.highest ? noncrossing : crossing) += paths;
            break;
        }
        std::vector<double> y;
        long base = a;
        if (lambda > 0) {
            PoissonRange range = poisson_range(lambda, -relevance + kernel_margin);
            // Counts above n cannot end at n.
            range.count = std::max(1L, std::min(range.count, n - a - range.first + 1));
            base = a + range.first;
            y = poisson_window_convolution(x, lambda, range, relevance, place.lowest - base, place.highest - base);
        } else {
            y = x;
        }
        const long top = base + static_cast<long>(y.size()) - 1;
        const long double mu = static_cast<long double>(room_after(place.location, place.low)) * n;
        const long double left = weighted_sum(y, base, base, std::min(top, place.lowest - 1), n, mu) +
                                 weighted_sum(y, base, std::max(base, place.highest + 1), top, n, mu);
        crossing += left * expl(log_scale);
        const long lo = std::max(place.lowest, base), hi = std::min(place.highest, top);
        if (lo > hi) return finish(n, 0, crossing);
        x.assign(y.begin() + (lo - base), y.begin() + (hi - base) + 1);
        a = lo;
        if (!rescale(x, log_scale)) return finish(n, 0, crossing);
        from = place.location;
        from_low = place.low;
    }
    return finish(n, noncrossing, crossing);
}
}  // namespace

BandProbability windowed_chain_probability(long n, const std::vector<ChainPlace>& places) {
    const BandProbability coarse = chain_run(n, places, coarse_relevance);
    if (std::min(coarse.crossing, coarse.noncrossing) >= coarse_enough) return coarse;
    return chain_run(n, places, fine_relevance);
}

std::vector<ChainPlace> chain_places_of_runs(long n, const std::vector<StepRun>& lower,
                                             const std::vector<StepRun>& upper) {
    const auto exact = [](const StepRun& run) { return exact_step(run.value, run.low); };
    std::vector<ChainPlace> places;
    std::size_t i = 0, j = 0;                 // runs passed
    long lower_passed = 0, upper_passed = 0;  // steps passed
    const ExactStep end{1, 0};
    while (i < lower.size() || j < upper.size()) {
        ExactStep at{2, 0};
        if (i < lower.size()) at = exact(lower[i]);
        if (j < upper.size() && exact(upper[j]) < at) at = exact(upper[j]);
        if (!(at < end)) break;
        const long upper_before = upper_passed;
        while (j < upper.size() && !(at < exact(upper[j]))) upper_passed += upper[j++].count;
        while (i < lower.size() && !(at < exact(lower[i]))) lower_passed += lower[i++].count;
        places.push_back({at.location, at.low, lower_passed, upper.empty() ? n : std::min(upper_before, n)});
    }
    // The end: every lower step lies at or before 1, and the count there must be n.
    long lower_total = 0;
    for (const StepRun& run : lower) lower_total += run.count;
    places.push_back({1, 0, lower_total, upper.empty() ? n : std::min(upper_passed, n)});
    return places;
}

std::vector<ChainPlace> chain_places_of_steps(long n, const BoundarySteps& steps) {
    const auto runs = [](const std::vector<double>& values, const std::vector<double>& lows, std::size_t count) {
        std::vector<StepRun> out;
        const ExactSteps exact(values, &lows);
        for (std::size_t k = 0; k < count; ++k) {
            const ExactStep step = exact[k];
            if (!out.empty() && out.back().value == step.location && out.back().low == step.low) {
                ++out.back().count;
            } else {
                out.push_back({step.location, step.low, 1});
            }
        }
        return out;
    };
    return chain_places_of_runs(n, runs(steps.g_steps, steps.g_low, steps.g_steps.size()),
                                runs(steps.h_steps, steps.h_low, std::min<std::size_t>(steps.h_steps.size(), n)));
}

}  // namespace bandcore::detail
