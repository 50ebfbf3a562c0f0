// The two-sample equal-local-levels test: hypergeometric tails at the pooled block ends, the
// band of the counts that stay below the observed statistic, and the two-sample engine.

#include <bandcore/ell_2samp.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <boost/math/distributions/hypergeometric.hpp>

#include <bandcore/errors.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/sup_statistics.hpp>

#include "two_sample/lattice_band.hpp"

namespace bandcore {
namespace {
using Int = std::int64_t;
constexpr double log_two = 0.69314718055994530942;

// The local values at the block end after N pooled values, for a x among them.
class HypergeometricTails {
public:
    HypergeometricTails(Int m, Int n, Int N, bool two_sided)
        : law_(static_cast<unsigned>(m), static_cast<unsigned>(N), static_cast<unsigned>(m + n)),
          lowest_(std::max<Int>(0, N - n)),
          highest_(std::min(N, m)),
          shift_(two_sided ? log_two : 0.0) {}
    Int lowest() const { return lowest_; }
    Int highest() const { return highest_; }
    // -log P(A >= a) (upper) or -log P(A <= a), less log 2 two-sided.
    double psi(Int a, bool upper) const {
        if (upper ? a <= lowest_ : a >= highest_) return -shift_;
        const auto k = static_cast<unsigned>(upper ? a - 1 : a);
        const double tail = upper ? boost::math::cdf(boost::math::complement(law_, k)) : boost::math::cdf(law_, k);
        const double rest = upper ? boost::math::cdf(law_, k) : boost::math::cdf(boost::math::complement(law_, k));
        const double minus_log = tail > 0.5 ? -std::log1p(-rest) : -std::log(tail);
        return minus_log - shift_;
    }

private:
    boost::math::hypergeometric_distribution<double> law_;
    Int lowest_, highest_;
    double shift_;
};

bool takes(Alternative alternative, bool upper) {
    return alternative == Alternative::two_sided ||
           (upper ? alternative == Alternative::greater : alternative == Alternative::less);
}

// The a in [lowest, highest] whose local values on the sides taken stay below reach (psi+
// rises with a, psi- falls): bisection for each end of the interval.
detail::LatticeInterval allowed(const HypergeometricTails& tails, Alternative alternative, double reach) {
    Int lo = tails.lowest(), hi = tails.highest();
    if (takes(alternative, false)) {
        // The smallest a with psi-(a) < reach.
        Int a = tails.lowest() - 1, b = tails.highest() + 1;  // psi- >= reach at a (or none), < at b
        while (b - a > 1) {
            const Int mid = a + (b - a) / 2;
            (tails.psi(mid, false) < reach ? b : a) = mid;
        }
        lo = b;
    }
    if (takes(alternative, true)) {
        Int a = tails.lowest() - 1, b = tails.highest() + 1;  // psi+ < reach up to a, >= from b
        while (b - a > 1) {
            const Int mid = a + (b - a) / 2;
            (tails.psi(mid, true) < reach ? a : b) = mid;
        }
        hi = a;
    }
    return {lo, hi};
}
}  // namespace

Ks2SampResult ell_2samp(const std::vector<double>& x, const std::vector<double>& y, Alternative alternative) {
    require_finite_sample(x);
    require_finite_sample(y);
    if (x.empty() || y.empty()) throw input_error("the two-sample test needs at least one value in each sample");
    const Int m = static_cast<Int>(x.size()), n = static_cast<Int>(y.size());
    if (m + n > static_cast<Int>(std::numeric_limits<unsigned>::max()) || m + n > max_ks_2samp_size) {
        throw input_error("the two samples hold more than " + std::to_string(max_ks_2samp_size) + " values");
    }
    std::vector<double> xs = x, ys = y;
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    const bool two_sided = alternative == Alternative::two_sided;
    Ks2SampResult result;
    result.alternative = alternative;
    result.m = m;
    result.n = n;
    result.statistic = -std::numeric_limits<double>::infinity();
    // The block ends, each with its local values at the observed count.
    std::vector<Int> ends;
    std::size_t i = 0, j = 0;
    while (i < xs.size() || j < ys.size()) {
        const double v = j == ys.size() || (i < xs.size() && xs[i] <= ys[j]) ? xs[i] : ys[j];
        const std::size_t block_start = i + j;
        while (i < xs.size() && xs[i] == v) ++i;
        while (j < ys.size() && ys[j] == v) ++j;
        result.ties = result.ties || i + j - block_start > 1;
        const Int N = static_cast<Int>(i + j), a = static_cast<Int>(i);
        ends.push_back(N);
        const HypergeometricTails tails(m, n, N, two_sided);
        for (const bool upper : {true, false}) {
            if (!takes(alternative, upper)) continue;
            const double value = tails.psi(a, upper);
            if (value > result.statistic) {
                result.statistic = value;
                result.location = v;
                result.sign = upper ? 1 : -1;
            }
        }
    }
    const double t = result.statistic;
    const double reach = t - sup_tie_tolerance * std::fabs(t);
    std::vector<detail::LatticeInterval> intervals(static_cast<std::size_t>(m + n) + 1);
    for (const Int N : ends)
        intervals[static_cast<std::size_t>(N)] = allowed(HypergeometricTails(m, n, N, two_sided), alternative, reach);
    detail::LatticeBand band;
    band.m = m;
    band.n = n;
    band.ends = ends;
    band.interval = [&](Int N) { return intervals[static_cast<std::size_t>(N)]; };
    const detail::LatticeProbabilities p = detail::lattice_band_probability(band);
    result.pvalue = std::clamp(p.outside, 0.0, 1.0);
    result.cdf = std::clamp(p.inside, 0.0, 1.0);
    result.underflow = p.underflow;
    return result;
}

Ks2SampResult two_sample_test(const std::vector<double>& x, const std::vector<double>& y, const std::string& statistic,
                              Alternative alternative) {
    if (statistic == "ks") return ks_2samp(x, y, alternative);
    if (statistic == "ell") return ell_2samp(x, y, alternative);
    throw input_error("unknown two-sample statistic '" + statistic + "' (expected ks or ell)");
}

}  // namespace bandcore
