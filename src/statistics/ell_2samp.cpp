// The two-sample equal-local-levels test: hypergeometric tails at the pooled block ends, the
// band of the counts that stay below the observed statistic, and the two-sample engine.

#include <bandcore/ell_2samp.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/sup_statistics.hpp>

#include "statistics/two_sample_pool.hpp"
#include "two_sample/lattice_band.hpp"

namespace bandcore {
namespace {
using Int = std::int64_t;
constexpr double log_two = 0.69314718055994530942;

// The local values at the block end after N pooled values, for a x among them, where
// A ~ Hypergeometric(N draws, m x, n y). The probabilities of A on a window around its mode,
// by the ratio of neighbouring terms from the mode's (its logarithm in long double), summed
// from each end of the window so that both tails keep their relative precision; the window
// reaches where Hoeffding's bound (1963) puts the tails below e^-(depth + 50), so that what
// lies beyond changes no tail down to e^-depth. A count beyond the window: its tail summed
// from it outwards (the terms fall there), as a logarithm.
class HypergeometricTails {
public:
    HypergeometricTails(Int m, Int n, Int N, bool two_sided, double depth)
        : m_(m),
          n_(n),
          N_(N),
          lowest_(std::max<Int>(0, N - n)),
          highest_(std::min(N, m)),
          shift_(two_sided ? log_two : 0.0) {
        const Int M = m + n;
        const Int mode = std::clamp<Int>(((N + 1) * (m + 1)) / (M + 2), lowest_, highest_);
        const Int spread = std::min({N, M - N, m, n});
        const double reach = std::sqrt((std::max(depth, 0.0) + 50) * static_cast<double>(spread) / 2) + 2;
        const Int half_width = static_cast<Int>(std::min<double>(reach, static_cast<double>(highest_ - lowest_) + 1));
        lo_ = std::max(lowest_, mode - half_width);
        hi_ = std::min(highest_, mode + half_width);
        const long double log_mode = log_term(mode);
        std::vector<long double> term(static_cast<std::size_t>(hi_ - lo_ + 1));
        term[static_cast<std::size_t>(mode - lo_)] = std::exp(log_mode);
        for (Int a = mode; a < hi_; ++a) term[index(a + 1)] = term[index(a)] * ratio_up(a);
        for (Int a = mode; a > lo_; --a) term[index(a - 1)] = term[index(a)] / ratio_up(a - 1);
        at_most_.resize(term.size());
        at_least_.resize(term.size());
        long double sum = 0;
        for (std::size_t i = 0; i < term.size(); ++i) at_most_[i] = sum += term[i];
        sum = 0;
        for (std::size_t i = term.size(); i-- > 0;) at_least_[i] = sum += term[i];
    }
    Int lowest() const { return lowest_; }
    Int highest() const { return highest_; }

    // -log P(A >= a) (upper) or -log P(A <= a), less log 2 two-sided.
    double psi(Int a, bool upper) const {
        if (upper ? a <= lowest_ : a >= highest_) return -shift_;
        if (upper ? a > highest_ : a < lowest_) return std::numeric_limits<double>::infinity();
        long double minus_log = 0;
        if (a >= lo_ && a <= hi_) {
            const long double tail = upper ? at_least_[index(a)] : at_most_[index(a)];
            // The complement: the other tail, one count over (within the window or not).
            const Int other = upper ? a - 1 : a + 1;
            const bool inside = other >= lo_ && other <= hi_;
            if (!(tail > 0.5L)) {
                minus_log = -std::log(tail);
            } else if (inside) {
                minus_log = -std::log1p(-(upper ? at_most_[index(other)] : at_least_[index(other)]));
            } else {
                minus_log = -std::log1p(-std::exp(-minus_log_beyond(other, !upper)));
            }
        } else if (upper ? a > hi_ : a < lo_) {
            minus_log = minus_log_beyond(a, upper);  // the tail itself is beyond the window
        } else {
            // The tail is near 1 and its complement, the other tail one count over, beyond.
            minus_log = -std::log1p(-std::exp(-minus_log_beyond(upper ? a - 1 : a + 1, !upper)));
        }
        return static_cast<double>(minus_log) - shift_;
    }

private:
    // -log P(A >= a) (upper) or -log P(A <= a) for a beyond the window on that side: the first
    // term's log and the sum of the terms after it relative to it (they fall there).
    long double minus_log_beyond(Int a, bool upper) const {
        long double sum = 1, term = 1;
        for (Int j = a; upper ? j < highest_ : j > lowest_; j += upper ? 1 : -1) {
            term *= upper ? ratio_up(j) : 1 / ratio_up(j - 1);
            sum += term;
            if (term < 1e-21L * sum) break;
        }
        return -(log_term(a) + std::log(sum));
    }

    std::size_t index(Int a) const { return static_cast<std::size_t>(a - lo_); }
    long double log_term(Int a) const {
        const auto log_choose = [](Int top, Int k) {
            return std::lgamma(top + 1.0L) - std::lgamma(k + 1.0L) - std::lgamma(top - k + 1.0L);
        };
        return log_choose(m_, a) + log_choose(n_, N_ - a) - log_choose(m_ + n_, N_);
    }
    // P(A = a + 1) / P(A = a).
    long double ratio_up(Int a) const {
        return static_cast<long double>(m_ - a) * static_cast<long double>(N_ - a) /
               (static_cast<long double>(a + 1) * static_cast<long double>(n_ - N_ + a + 1));
    }

    Int m_, n_, N_, lowest_, highest_, lo_ = 0, hi_ = 0;
    double shift_;
    std::vector<long double> at_most_, at_least_;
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

// ell as a statistic read at the block ends: the hypergeometric tails of the count of x there.
class EllAtBlockEnds final : public detail::BlockEndStatistic {
public:
    EllAtBlockEnds(Int m, Int n, Alternative alternative) : m_(m), n_(n), alternative_(alternative) {}

    LocalValue observe(Int N, Int a) const override {
        const HypergeometricTails tails(m_, n_, N, alternative_ == Alternative::two_sided, 0.0);
        LocalValue best{-std::numeric_limits<double>::infinity(), 0};
        for (const bool upper : {true, false}) {
            if (!takes(alternative_, upper)) continue;
            const double value = tails.psi(a, upper);
            if (value > best.value) best = {value, upper ? 1 : -1};
        }
        return best;
    }

    // Statistics within a relative sup_tie_tolerance of t count as reaching it.
    detail::LatticeInterval below(Int N, double t) const override {
        const double reach = t - sup_tie_tolerance * std::fabs(t);
        return allowed(HypergeometricTails(m_, n_, N, alternative_ == Alternative::two_sided, t), alternative_, reach);
    }

private:
    Int m_, n_;
    Alternative alternative_;
};
}  // namespace

Ks2SampResult ell_2samp(const std::vector<double>& x, const std::vector<double>& y, Alternative alternative) {
    require_finite_sample(x);
    require_finite_sample(y);
    if (x.empty() || y.empty()) throw input_error("the two-sample test needs at least one value in each sample");
    const Int m = static_cast<Int>(x.size()), n = static_cast<Int>(y.size());
    if (m + n > max_ks_2samp_size) {
        throw input_error("the two samples hold more than " + std::to_string(max_ks_2samp_size) + " values");
    }
    return detail::block_end_test(detail::pool_samples(x, y), EllAtBlockEnds(m, n, alternative), alternative);
}

}  // namespace bandcore
