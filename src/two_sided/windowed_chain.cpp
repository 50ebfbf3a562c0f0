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
// The kernel's terms below exp(relevance - kernel_margin) of its largest are left out, and so
// are the paths that leave the window where their tail is below that: a left-out term times
// the window's largest entry is below exp(relevance - 12) of that entry, and all the terms a
// window of up to 10^5 < e^12 counts leaves out together stay below the relevance of the
// outputs, of which the same share was left out.
constexpr long double kernel_margin = 12;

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
    const double top = largest_entry(x);
    if (!(top > 0)) return false;
    const int shift = window_top_exponent - std::ilogb(top);
    scale_by_power_of_two(x, shift);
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

// sum_{k >= t} and sum_{k <= t} of P(Binomial(N, q) = k) (r = 1 - q), outwards from the mode's
// side of t.
long double binomial_tail(long N, long from, long to, long double q, long double r) {
    const long mode = static_cast<long>(floorl((static_cast<long double>(N) + 1) * q));
    const long double odds = q / r;
    return unimodal_sum(
        std::max(from, 0L), std::min(to, N), mode, [&](long k) { return binomial_pmf_extended(k, N, q, r); },
        [&](long k) { return static_cast<long double>(N - k) / static_cast<long double>(k + 1) * odds; },
        [&](long k) { return static_cast<long double>(k) / (static_cast<long double>(N - k + 1) * odds); });
}
long double binomial_upper_tail(long N, long t, long double q, long double r) {
    return t <= 0 ? 1 : binomial_tail(N, t, N, q, r);
}
long double binomial_lower_tail(long N, long t, long double q, long double r) {
    return t >= N ? 1 : binomial_tail(N, 0, t, q, r);
}

// The paths from the window x (counts a ..) that leave the next place's window lowest ..
// highest, each with its chance of ending at n. Given the n - c points still to come after a
// count of c, the gap's Poisson(lambda) and the rest's Poisson(mu) summing to n - c, the move
// over the gap is Binomial(n - c, q), q = lambda / nu, nu = lambda + mu, so that the paths are
//   sum_c x[c] w(c) [P(Bin(n - c, q) > highest - c) + P(Bin(n - c, q) < lowest - c)],
// w(c) = P(Poisson(nu) = n - c), the outputs beyond the window never formed. The upper tail
// goes from c to c + 1 by one positive term, T(c + 1) = T(c) + (1 - q) P(Bin(n - c - 1, q) =
// highest - c), and P(Poisson(nu) = N) P(Bin(N, q) = k) = P(Poisson(lambda) = k)
// P(Poisson(mu) = N - k), so that V(c) = w(c) T(c) goes by
//   V(c + 1) = V(c) (n - c) / nu + (1 - q) P(Poisson(mu) = n - 1 - highest) K(highest - c),
// with K the gap's Poisson terms; the lower one downwards likewise. Each starts where its tail
// falls below exp(-cut), its first value summed directly.
long double leaving_paths(const std::vector<double>& x, long a, long n, long double lambda, long double mu, long lowest,
                          long highest, const std::vector<long double>& kernel, long kernel_first, long double cut) {
    const long top = a + static_cast<long>(x.size()) - 1;
    const long double nu = lambda + mu, q = lambda / nu, r = mu / nu;
    const auto value = [&](long c) { return static_cast<long double>(x[static_cast<std::size_t>(c - a)]); };
    const auto K = [&](long j) {
        const long i = j - kernel_first;
        return i >= 0 && i < static_cast<long>(kernel.size()) ? kernel[static_cast<std::size_t>(i)] : 0.0L;
    };
    long double total = 0;
    if (highest < n) {
        const BinomialRange reach = binomial_range(n - a, q, r, cut);
        const long from = std::max(a, highest + 1 - reach.last);
        // Already outside: every move keeps them there.
        for (long c = std::max(from, highest + 1); c <= top; ++c) total += value(c) * poisson_pmf_extended(n - c, nu);
        const long to = std::min(top, highest);
        if (from <= to) {
            long double v =
                poisson_pmf_extended(n - from, nu) * binomial_upper_tail(n - from, highest + 1 - from, q, r);
            const long double inflow = r * poisson_pmf_extended(n - 1 - highest, mu), per_nu = 1 / nu;
            for (long c = from; c <= to; ++c) {
                total += value(c) * v;
                v = v * (static_cast<long double>(n - c) * per_nu) + inflow * K(highest - c);
            }
        }
    }
    if (lowest > 0) {
        const BinomialRange reach = binomial_range(n - std::min(top, lowest - 1), q, r, cut);
        const long from = std::min(top, lowest - 1 - reach.first);
        if (from >= a) {
            long double v = poisson_pmf_extended(n - from, nu) * binomial_lower_tail(n - from, lowest - 1 - from, q, r);
            const long double inflow = r * poisson_pmf_extended(n - lowest, mu);
            for (long c = from; c >= a; --c) {
                total += value(c) * v;
                v = (v + inflow * K(lowest - c)) * (nu / static_cast<long double>(n - c + 1));
            }
        }
    }
    return total;
}

BandProbability chain_run(long n, const std::vector<ChainPlace>& places, double relevance) {
    assert(!places.empty() && places.back().location == 1 && places.back().low == 0);
    const long double cut = -relevance + kernel_margin;
    std::vector<double> x{std::ldexp(1.0, window_top_exponent)};
    long a = 0;  // the count of x[0]
    long double log_scale = -window_top_exponent * ln2;
    double from = 0, from_low = 0;
    long double crossing = 0, noncrossing = 0;
    ConvolutionWorkspace workspace;
    std::vector<double> y;
    std::vector<long double> kernel;
    CancelPoll poll;
    for (const ChainPlace& place : places) {
        poll();
        const long double lambda = gap_rate(from, from_low, place.location, place.low, static_cast<double>(n));
        const long top = a + static_cast<long>(x.size()) - 1;
        if (&place == &places.back()) {
            const long double paths = weighted_sum(x, a, a, top, n, lambda) * expl(log_scale);
            (n >= place.lowest && n <= place.highest ? noncrossing : crossing) += paths;
            break;
        }
        const long double mu = static_cast<long double>(room_after(place.location, place.low)) * n;
        const long highest = std::min(place.highest, n);
        long base = 0;
        if (lambda > 0 && mu > 0) {
            // The gap's Poisson terms on its range, no farther than n - a.
            PoissonRange range = poisson_range(lambda, cut);
            range.count = std::max(1L, std::min(range.count, n - a - range.first + 1));
            poisson_terms(lambda, range, kernel);
            crossing +=
                leaving_paths(x, a, n, lambda, mu, place.lowest, highest, kernel, range.first, cut) * expl(log_scale);
            // The outputs the kernel reaches in the window.
            base = std::max(place.lowest, a + range.first);
            const long last = std::min(highest, top + range.first + range.count - 1);
            if (base > last) return finish(n, 0, crossing);
            // The closed-form spectrum holds all the kernel's terms: those that wrap around onto
            // the window lie beyond this reach, below exp(relevance) of the largest, and add to
            // each output no more than the outputs left out at the relevance.
            const PoissonRange wrapped = poisson_range(lambda, -relevance);
            const long reach = std::max(static_cast<long>(ceill(lambda)) - wrapped.first,
                                        wrapped.first + wrapped.count - 1 - static_cast<long>(floorl(lambda)));
            window_convolution(x, {kernel, range.first, lambda, reach}, base - a, last - base + 1, relevance, workspace,
                               y);
        } else {
            // Degenerate gaps. No time passes (equal places): the count stays. No room is left
            // after the place: only the paths at n at the place can end there.
            if (lambda > 0) {
                const long double paths = weighted_sum(x, a, a, top, n, lambda);
                if (n < place.lowest || n > highest) return finish(n, 0, crossing + paths * expl(log_scale));
                y = {static_cast<double>(paths)};
                base = n;
            } else {
                crossing += (weighted_sum(x, a, a, std::min(top, place.lowest - 1), n, mu) +
                             weighted_sum(x, a, std::max(a, highest + 1), top, n, mu)) *
                            expl(log_scale);
                base = std::max(place.lowest, a);
                const long last = std::min(highest, top);
                if (base > last) return finish(n, 0, crossing);
                y.assign(x.begin() + (base - a), x.begin() + (last - a) + 1);
            }
        }
        // The window that goes on, without the outputs left at 0 at its ends.
        std::size_t first = 0, end = y.size();
        while (first < end && !(y[first] > 0)) ++first;
        while (end > first && !(y[end - 1] > 0)) --end;
        if (first == end) return finish(n, 0, crossing);
        y.erase(y.begin() + static_cast<std::ptrdiff_t>(end), y.end());
        y.erase(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(first));
        x.swap(y);
        a = base + static_cast<long>(first);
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
