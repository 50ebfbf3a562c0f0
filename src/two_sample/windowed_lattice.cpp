#include "two_sample/windowed_lattice.hpp"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <vector>

#include "numerics/cancel_poll.hpp"
#include "numerics/poisson_window_convolution.hpp"

namespace bandcore::detail {
namespace {
// As the one-sample windowed chain (two_sided/windowed_chain.cpp): the window scaled to a
// largest entry of 2^500, outputs below exp(-760) of the largest left out, the kernel's terms
// and the tails of the leaving paths below exp(-800) of the largest.
constexpr int window_top_exponent = 500;
constexpr double relevance_log = -760;
constexpr long double kernel_cut = 800;
const long double ln2 = 0.693147180559945309417232121458176568L;

// The labelling's law, x with probability p and y with q = 1 - p, each with its own digits.
struct Labels {
    long double p, q;
};

// P(H = h) for the number H of x among the first t of N values that hold s x in all, placed
// uniformly: Bin(t, p)(h) Bin(N - t, p)(s - h) / Bin(N, p)(s) for any p, each factor with its
// relative precision.
long double hypergeometric_pmf(long h, long t, long N, long s, Labels l) {
    if (h < 0 || h > t || s - h < 0 || s - h > N - t) return 0;
    return binomial_pmf_extended(h, t, l.p, l.q) * binomial_pmf_extended(s - h, N - t, l.p, l.q) /
           binomial_pmf_extended(s, N, l.p, l.q);
}

// P(H >= k) and P(H <= k), summed from k outwards until the terms are below 1e-22 of the sum
// past the mode, the terms by the ratios of neighbours with one taken afresh every 32.
long double hypergeometric_upper_tail(long k, long t, long N, long s, Labels l) {
    const long hi = std::min(t, s);
    if (k <= std::max(0L, s - (N - t))) return 1;
    if (k > hi) return 0;
    const long mode = static_cast<long>(floorl((static_cast<long double>(t) + 1) * (s + 1) / (N + 2.0L)));
    long double term = 0, total = 0;
    for (long h = k, j = 0; h <= hi; ++h, ++j) {
        term = j % 32 == 0 ? hypergeometric_pmf(h, t, N, s, l)
                           : term * static_cast<long double>((t - h + 1)) * static_cast<long double>(s - h + 1) /
                                 (static_cast<long double>(h) * static_cast<long double>(N - t - s + h));
        total += term;
        if (h > mode && term < 1e-22L * total) break;
    }
    return total;
}

long double hypergeometric_lower_tail(long k, long t, long N, long s, Labels l) {
    const long lo = std::max(0L, s - (N - t));
    if (k >= std::min(t, s)) return 1;
    if (k < lo) return 0;
    const long mode = static_cast<long>(floorl((static_cast<long double>(t) + 1) * (s + 1) / (N + 2.0L)));
    long double term = 0, total = 0;
    for (long h = k, j = 0; h >= lo; --h, ++j) {
        term = j % 32 == 0 ? hypergeometric_pmf(h, t, N, s, l)
                           : term * static_cast<long double>(h + 1) * static_cast<long double>(N - t - s + h + 1) /
                                 (static_cast<long double>(t - h) * static_cast<long double>(s - h));
        total += term;
        if (h < mode && term < 1e-22L * total) break;
    }
    return total;
}

// The paths from the window x (x counts a ..) that leave the block end's window lo .. hi, each
// with its chance of ending with m x: with N = t + rest values still to come and s = m - a x
// among them, the x of the block of t are hypergeometric, so that the paths are
//   sum_a x[a] Bin(N, p)(m - a) [P(H > hi - a) + P(H < lo - a)],
// the outputs beyond the window never formed. Each tail goes from count to count by one
// positive term (a removed x: P(H(s - 1) >= k - 1) = P(H(s) >= k) + P(H(s) = k - 1) (s - k + 1) / s;
// an added one likewise below), from where it falls below exp(-cut).
long double leaving_paths(const std::vector<double>& x, long a0, long m, long t, long N, long lo, long hi,
                          BinomialRange reach, Labels l) {
    const long top = a0 + static_cast<long>(x.size()) - 1;
    const auto value = [&](long a) { return static_cast<long double>(x[static_cast<std::size_t>(a - a0)]); };
    const auto weight_at = [&](long a) { return binomial_pmf_extended(m - a, N, l.p, l.q); };
    // The block's x given s: within the binomial reach moved by at most the spread of its mean
    // t s / N over the window (the hypergeometric is the more concentrated one).
    const long double mean_low = static_cast<long double>(t) * (m - top) / N,
                      mean_high = static_cast<long double>(t) * (m - a0) / N;
    const long double centre = static_cast<long double>(t) * l.p;
    const long shift_up = static_cast<long>(ceill(std::max(0.0L, mean_high - centre))) + 1;
    const long shift_down = static_cast<long>(ceill(std::max(0.0L, centre - mean_low))) + 1;
    long double total = 0;
    if (hi < std::min(m, top + t)) {
        const long from = std::max(a0, hi + 1 - (reach.last + shift_up));
        const long s0 = m - from;
        long double tail = from <= top ? hypergeometric_upper_tail(hi + 1 - from, t, N, s0, l) : 0;
        long double term = 0, weight = 0;
        for (long a = from, j = 0; a <= top; ++a, ++j) {
            const long s = m - a;  // x still to come
            weight = j % 32 == 0 || weight == 0 ? weight_at(a)
                                 : weight * static_cast<long double>(s + 1) * l.q /
                                       (static_cast<long double>(N - s) * l.p);
            if (a > hi) {
                total += value(a) * weight;  // already outside
                continue;
            }
            total += value(a) * weight * tail;
            // To a + 1: P(H(s) = hi - a) (s - hi + a) / s, with H(s) stepping down from the last.
            const long k = hi - a;
            // Afresh after a 0 too: the terms start at 0 while k is above t.
            term = j % 32 == 0 || term == 0 ? hypergeometric_pmf(k, t, N, s, l)
                                            : term * static_cast<long double>(k + 1) * static_cast<long double>(N - s) /
                                     ((static_cast<long double>(t - k)) * static_cast<long double>(s + 1));
            if (s > 0) tail += term * static_cast<long double>(s - k) / static_cast<long double>(s);
        }
    }
    if (lo > std::max(a0, m - (N - t))) {
        const long from = std::min({top, lo - 1, lo - 1 - (reach.first - shift_down)});
        const long s0 = m - from;
        long double tail = from >= a0 ? hypergeometric_lower_tail(lo - 1 - from, t, N, s0, l) : 0;
        long double term = 0, weight = 0;
        for (long a = from, j = 0; a >= a0; --a, ++j) {
            const long s = m - a;
            weight = j % 32 == 0 || weight == 0 ? weight_at(a)
                                 : weight * static_cast<long double>(N - s + 1) * l.p /
                                       (static_cast<long double>(s) * l.q);
            total += value(a) * weight * tail;
            // To a - 1: P(H(s) = lo - a) (N - s - t + lo - a) / (N - s), H(s) stepping up.
            const long k = lo - a;
            term = j % 32 == 0 || term == 0 ? hypergeometric_pmf(k, t, N, s, l)
                                            : term * static_cast<long double>(t - k + 1) * static_cast<long double>(s) /
                                     (static_cast<long double>(k) * static_cast<long double>(N - s + 1));
            if (N > s) tail += term * static_cast<long double>(N - s - t + k) / static_cast<long double>(N - s);
        }
    }
    return total;
}
}  // namespace

LatticeProbabilities windowed_lattice_probability(const LatticeBand& band) {
    const long m = band.m, M = band.m + band.n;
    assert(!band.ends.empty() && band.ends.back() == M);
    const Labels labels{static_cast<long double>(m) / static_cast<long double>(M),
                        static_cast<long double>(band.n) / static_cast<long double>(M)};
    std::vector<double> x{std::ldexp(1.0, window_top_exponent)};
    long a = 0;  // the count of x[0]
    long double log_scale = -window_top_exponent * ln2;
    long before = 0;
    long double outside = 0, inside = 0;
    ConvolutionWorkspace workspace;
    std::vector<double> y;
    std::vector<long double> kernel;
    const CancelPoll poll;
    for (const std::int64_t end : band.ends) {
        poll();
        const long t = end - before;
        const long top = a + static_cast<long>(x.size()) - 1;
        const LatticeInterval allowed = band.interval(end);
        const long double scale = expl(log_scale);
        if (end == M) {
            // The last block: every x still to come falls in it.
            long double paths = 0;
            for (long c = std::max(a, m - t); c <= std::min(top, m); ++c) {
                paths += x[static_cast<std::size_t>(c - a)] * binomial_pmf_extended(m - c, t, labels.p, labels.q);
            }
            (m >= allowed.lo && m <= allowed.hi ? inside : outside) += paths * scale;
            break;
        }
        const BinomialRange reach = binomial_range(t, labels.p, labels.q, kernel_cut);
        outside += leaving_paths(x, a, m, t, M - before, allowed.lo, allowed.hi, reach, labels) * scale;
        before = end;
        // The kernel's steps that reach the window from x, and the outputs they reach.
        const long j_lo = std::max(reach.first, static_cast<long>(allowed.lo) - top);
        const long j_hi = std::min(reach.last, static_cast<long>(allowed.hi) - a);
        if (j_lo > j_hi) break;
        const long base = std::max(static_cast<long>(allowed.lo), a + j_lo);
        const long last = std::min(static_cast<long>(allowed.hi), top + j_hi);
        if (base > last) break;
        binomial_terms(t, labels.p, labels.q, {j_lo, j_hi}, kernel);
        window_convolution(x, {kernel, j_lo}, base - a, last - base + 1, relevance_log, workspace, y);
        std::size_t first = 0, stop = y.size();
        while (first < stop && !(y[first] > 0)) ++first;
        while (stop > first && !(y[stop - 1] > 0)) --stop;
        if (first == stop) break;
        y.erase(y.begin() + static_cast<std::ptrdiff_t>(stop), y.end());
        y.erase(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(first));
        x.swap(y);
        a = base + static_cast<long>(first);
        const int shift = window_top_exponent - std::ilogb(*std::max_element(x.begin(), x.end()));
        scale_by_power_of_two(x, shift);
        log_scale -= shift * ln2;
    }
    const long double total = binomial_pmf_extended(m, M, labels.p, labels.q);
    LatticeProbabilities result;
    result.inside = static_cast<double>(std::min(inside / total, 1.0L));
    result.outside = static_cast<double>(std::min(outside / total, 1.0L));
    for (double* v : {&result.inside, &result.outside}) {
        if (*v < DBL_MIN) {
            result.underflow = result.underflow || (v == &result.outside ? outside > 0 : inside > 0);
            *v = 0;
        }
    }
    return result;
}

}  // namespace bandcore::detail
