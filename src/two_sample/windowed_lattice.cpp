#include "two_sample/windowed_lattice.hpp"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <vector>

#include "numerics/poisson_window_convolution.hpp"
#include "runtime/cancel_poll.hpp"

namespace bandcore::detail {
namespace {
// As the one-sample windowed chain (two_sided/windowed_chain.cpp): the window scaled to a
// largest entry of 2^500; outputs below exp(relevance) of the largest left out, the kernel's
// terms and the tails of the leaving paths below exp(relevance - 12); the coarse relevance
// first, kept where both probabilities are at least coarse_enough, the fine one otherwise (the
// conditioning on m x in all, a factor of at most sqrt(2 pi (m + n)) < 10^5 too).
constexpr int window_top_exponent = 500;
constexpr double fine_relevance = -760;
constexpr double coarse_relevance = -60;
constexpr double coarse_enough = 1e-4;
constexpr long double kernel_margin = 12;
const long double ln2 = 0.693147180559945309417232121458176568L;

// The labelling's law, x with probability p and y with q = 1 - p, each with its own digits.
struct Labels {
    long double p, q;
};

// P(H = h) for the number H of x among the first t of N values that hold s x in all, placed
// uniformly: Bin(t, p)(h) Bin(N - t, p)(s - h) / Bin(N, p)(s) for any p, each factor with its
// relative precision, in logs (each factor may lie below the range of long double).
long double hypergeometric_pmf(long h, long t, long N, long s, Labels l) {
    if (h < 0 || h > t || s - h < 0 || s - h > N - t) return 0;
    return expl(binomial_log_pmf_extended(h, t, l.p, l.q) + binomial_log_pmf_extended(s - h, N - t, l.p, l.q) -
                binomial_log_pmf_extended(s, N, l.p, l.q));
}

// P(from <= H <= to), outwards from the mode's side.
long double hypergeometric_sum(long from, long to, long t, long N, long s, Labels l) {
    const long mode = static_cast<long>(floorl((static_cast<long double>(t) + 1) * (s + 1) / (N + 2.0L)));
    const auto L = [](long v) { return static_cast<long double>(v); };
    return unimodal_sum(
        std::max(from, std::max(0L, s - (N - t))), std::min(to, std::min(t, s)), mode,
        [&](long h) { return hypergeometric_pmf(h, t, N, s, l); },
        [&](long h) { return L(t - h) * L(s - h) / (L(h + 1) * L(N - t - s + h + 1)); },
        [&](long h) { return L(h) * L(N - t - s + h) / (L(t - h + 1) * L(s - h + 1)); });
}
// P(H >= k) and P(H <= k).
long double hypergeometric_upper_tail(long k, long t, long N, long s, Labels l) {
    return k <= std::max(0L, s - (N - t)) ? 1 : hypergeometric_sum(k, std::min(t, s), t, N, s, l);
}
long double hypergeometric_lower_tail(long k, long t, long N, long s, Labels l) {
    return k >= std::min(t, s) ? 1 : hypergeometric_sum(std::max(0L, s - (N - t)), k, t, N, s, l);
}

// The block's kernel, Bin(t, p)(j) = terms[j - first], 0 outside.
struct BlockKernel {
    const std::vector<long double>& terms;
    long first;
    long double at(long j) const {
        const long i = j - first;
        return i >= 0 && i < static_cast<long>(terms.size()) ? terms[static_cast<std::size_t>(i)] : 0.0L;
    }
};

// The paths from the window x (x counts a0 ..) that leave the block end's window lo .. hi,
// each with its chance of ending with m x: with N = t + rest values still to come and s = m - a
// x among them, the x of the block of t are hypergeometric, so that the paths are
//   sum_a x[a] w(a) [P(H > hi - a) + P(H < lo - a)],  w(a) = Bin(N, p)(m - a),
// the outputs beyond the window never formed. Removing one x (a + 1) moves the upper tail by
// one positive term, P(H(s - 1) >= k - 1) = P(H(s) >= k) + P(H(s) = k - 1) (s - k + 1) / s, and
// w(a) P(H(s) = h) = Bin(t, p)(h) Bin(rest, p)(s - h) is a kernel term times a constant, so that
// V(a) = w(a) P(H >= hi + 1 - a) goes from count to count by
//   V(a + 1) = [V(a) s + K(hi - a) Bin(rest, p)(m - hi) (m - hi)] q / ((N - s + 1) p),
// and the lower one downwards likewise, each from where it falls below exp(-cut) (the
// binomial reach moved by at most the spread of the hypergeometric's mean t s / N over the
// window: the hypergeometric is the more concentrated one).
long double leaving_paths(const std::vector<double>& x, long a0, long m, long t, long N, long lo, long hi,
                          const BlockKernel& kernel, BinomialRange reach, Labels l) {
    const long top = a0 + static_cast<long>(x.size()) - 1, rest = N - t;
    const auto value = [&](long a) { return static_cast<long double>(x[static_cast<std::size_t>(a - a0)]); };
    const auto weight_at = [&](long a) { return binomial_pmf_extended(m - a, N, l.p, l.q); };
    const long double mean_low = static_cast<long double>(t) * (m - top) / N,
                      mean_high = static_cast<long double>(t) * (m - a0) / N;
    const long double centre = static_cast<long double>(t) * l.p;
    const long shift_up = static_cast<long>(ceill(std::max(0.0L, mean_high - centre))) + 1;
    const long shift_down = static_cast<long>(ceill(std::max(0.0L, centre - mean_low))) + 1;
    long double total = 0;
    if (hi < std::min(m, top + t)) {
        const long from = std::max(a0, hi + 1 - (reach.last + shift_up));
        // Already outside: every move keeps them there.
        for (long a = std::max(from, hi + 1); a <= top; ++a) total += value(a) * weight_at(a);
        const long to = std::min(top, hi);
        if (from <= to) {
            long double v = weight_at(from) * hypergeometric_upper_tail(hi + 1 - from, t, N, m - from, l);
            const long double inflow = binomial_pmf_extended(m - hi, rest, l.p, l.q) * static_cast<long double>(m - hi);
            const long double odds = l.q / l.p;
            for (long a = from; a <= to; ++a) {
                total += value(a) * v;
                const long s = m - a;
                v = (v * static_cast<long double>(s) + kernel.at(hi - a) * inflow) * odds /
                    static_cast<long double>(N - s + 1);
            }
        }
    }
    if (lo > std::max(a0, m - rest)) {
        const long from = std::min({top, lo - 1, lo - 1 - (reach.first - shift_down)});
        if (from >= a0) {
            long double v = weight_at(from) * hypergeometric_lower_tail(lo - 1 - from, t, N, m - from, l);
            const long double inflow =
                binomial_pmf_extended(m - lo, rest, l.p, l.q) * static_cast<long double>(rest - m + lo);
            const long double odds = l.p / l.q;
            for (long a = from; a >= a0; --a) {
                total += value(a) * v;
                const long s = m - a;
                v = (v * static_cast<long double>(N - s) + kernel.at(lo - a) * inflow) * odds /
                    static_cast<long double>(s + 1);
            }
        }
    }
    return total;
}

LatticeProbabilities lattice_run(const LatticeBand& band, double relevance_log) {
    const long double kernel_cut = -relevance_log + kernel_margin;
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
        binomial_terms(t, labels.p, labels.q, reach, kernel);
        outside +=
            leaving_paths(x, a, m, t, M - before, allowed.lo, allowed.hi, {kernel, reach.first}, reach, labels) * scale;
        before = end;
        // The outputs the kernel reaches in the window.
        const long base = std::max(static_cast<long>(allowed.lo), a + reach.first);
        const long last = std::min(static_cast<long>(allowed.hi), top + reach.last);
        if (base > last) break;
        window_convolution(x, {kernel, reach.first}, base - a, last - base + 1, relevance_log, workspace, y);
        std::size_t first = 0, stop = y.size();
        while (first < stop && !(y[first] > 0)) ++first;
        while (stop > first && !(y[stop - 1] > 0)) --stop;
        if (first == stop) break;
        y.erase(y.begin() + static_cast<std::ptrdiff_t>(stop), y.end());
        y.erase(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(first));
        x.swap(y);
        a = base + static_cast<long>(first);
        const int shift = window_top_exponent - std::ilogb(largest_entry(x));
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
}  // namespace

LatticeProbabilities windowed_lattice_probability(const LatticeBand& band) {
    const LatticeProbabilities coarse = lattice_run(band, coarse_relevance);
    if (std::min(coarse.inside, coarse.outside) >= coarse_enough) return coarse;
    return lattice_run(band, fine_relevance);
}

}  // namespace bandcore::detail
