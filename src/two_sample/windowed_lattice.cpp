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
// largest entry of 2^500, outputs below exp(-760) of the largest left out, the kernel's terms
// below exp(-800) of its largest.
constexpr int window_top_exponent = 500;
constexpr double relevance_log = -760;
constexpr long double kernel_cut = 800;
const long double ln2 = 0.693147180559945309417232121458176568L;

// sum_{a = from}^{to} values[a - base] P(Binomial(rest, p) = m - a): the paths at a that end
// with m x, the weights by the ratios of neighbours with one taken afresh every 32.
long double weighted_sum(const std::vector<double>& values, long base, long from, long to, long m, long rest,
                         long double p) {
    from = std::max(from, m - rest);
    to = std::min(to, m);
    long double total = 0, weight = 0;
    const long double odds = p / (1 - p);
    for (long a = from, k = 0; a <= to; ++a, ++k) {
        const long j = m - a;  // x still to come among the rest
        weight = k % 32 == 0 || rest == 0
                     ? binomial_pmf_extended(j, rest, p)
                     : weight * static_cast<long double>(j + 1) / (static_cast<long double>(rest - j) * odds);
        total += values[static_cast<std::size_t>(a - base)] * weight;
    }
    return total;
}
}  // namespace

LatticeProbabilities windowed_lattice_probability(const LatticeBand& band) {
    const long m = band.m, M = band.m + band.n;
    assert(!band.ends.empty() && band.ends.back() == M);
    const long double p = static_cast<long double>(m) / static_cast<long double>(M);
    std::vector<double> x{std::ldexp(1.0, window_top_exponent)};
    long a = 0;  // the count of x[0]
    long double log_scale = -window_top_exponent * ln2;
    long before = 0;
    long double outside = 0, inside = 0;
    const CancelPoll poll;
    for (const std::int64_t end : band.ends) {
        poll();
        const long t = end - before;
        long first = 0;
        const std::vector<long double> terms = binomial_terms(t, p, kernel_cut, first);
        const long base = a + first;
        const LatticeInterval allowed = band.interval(end);
        const std::vector<double> y = window_convolution(x, terms, relevance_log, allowed.lo - base, allowed.hi - base);
        const long top = base + static_cast<long>(y.size()) - 1;
        const long rest = M - end;
        const long double scale = expl(log_scale);
        outside += (weighted_sum(y, base, base, std::min(top, allowed.lo - 1), m, rest, p) +
                    weighted_sum(y, base, std::max(base, allowed.hi + 1), top, m, rest, p)) *
                   scale;
        const long lo = std::max<long>(allowed.lo, base), hi = std::min<long>(allowed.hi, top);
        if (end == M) {
            if (m >= lo && m <= hi) inside = y[static_cast<std::size_t>(m - base)] * scale;
            break;
        }
        before = end;
        if (lo > hi) break;
        x.assign(y.begin() + (lo - base), y.begin() + (hi - base) + 1);
        a = lo;
        const double largest = *std::max_element(x.begin(), x.end());
        if (!(largest > 0)) break;
        const int shift = window_top_exponent - std::ilogb(largest);
        for (double& v : x) v = std::ldexp(v, shift);
        log_scale -= shift * ln2;
    }
    const long double total = binomial_pmf_extended(m, M, p);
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
