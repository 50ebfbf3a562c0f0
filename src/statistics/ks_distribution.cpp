// The law of D_n as a distribution: probabilities, log tails and the one quantile algorithm.

#include <bandcore/ks_distribution.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <bandcore/errors.hpp>

#include "runtime/parallel_for.hpp"
#include "statistics/ks_checks.hpp"
#include "statistics/law_hooks.hpp"
#include "statistics/law_quantile.hpp"
#include "statistics/smirnov_tail.hpp"

namespace bandcore {
namespace {
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Below this the engine's crossing probability is left for the log-space tail: a normal
// double well above DBL_MIN = 2.2e-308 still carries the engine's full relative precision.
constexpr double log_tail_switch = 1e-280;

// Candidate values closer than this are one value of the statistic: the band counts a
// distance within 1e-10 of d as reaching d.
constexpr double candidate_merge_distance = 1e-12;

// The values a one-point distance |i/n - f| takes, f the ends of F's jumps (and 0, 1), i = 0
// .. n, ascending, those closer than candidate_merge_distance merged: for a purely discrete F
// every value of the statistic is one of them. Empty when there would be more than max_count.
std::vector<double> distance_values(int n, const Distribution& F, std::size_t max_count) {
    const std::size_t ends_count = 2 * F.jumps().size() + 2;
    if (ends_count * (static_cast<std::size_t>(n) + 1) > max_count) return {};
    std::vector<double> ends = {0.0, 1.0};
    for (const Distribution::Jump& jump : F.jumps()) {
        ends.push_back(jump.bottom);
        ends.push_back(jump.top);
    }
    std::vector<double> values;
    values.reserve(ends_count * (static_cast<std::size_t>(n) + 1));
    for (double f : ends) {
        for (int i = 0; i <= n; ++i) values.push_back(std::fabs(static_cast<double>(i) / n - f));
    }
    std::sort(values.begin(), values.end());
    std::vector<double> merged;
    for (double v : values) {
        if (merged.empty() || v - merged.back() > candidate_merge_distance) merged.push_back(v);
    }
    return merged;
}

// The KS law's hooks: its tails by ks_sf and ks_cdf, its log tail beyond underflow, the
// quantile algorithm's hooks. D_n lies in [0, 1] (1.5 is beyond the tie tolerance), its first
// guess the asymptotic value (Kolmogorov; Smirnov for one side).
class KsLawHooks final : public detail::LawHooks {
public:
    KsLawHooks(int n, Distribution F, Alternative alternative) : n_(n), F_(std::move(F)), alternative_(alternative) {}
    int n() const override { return n_; }
    const Distribution& distribution() const override { return F_; }
    KsProbabilities both(double d) const override { return ks_sf_cdf(n_, d, F_, alternative_); }
    double upper_tail(double d) const override { return ks_sf(n_, d, F_, alternative_); }
    double lower_tail(double d) const override { return ks_cdf(n_, d, F_, alternative_); }
    double log_upper_tail(double d) const override {
        const double tail = upper_tail(d);
        if (tail >= log_tail_switch || !F_.is_continuous() || n_ == 0) return std::log(tail);
        const double one_side = detail::log_smirnov_upper_tail(n_, d);
        return alternative_ == Alternative::two_sided ? std::log(2.0) + one_side : one_side;
    }
    bool quantiles_at_levels_0_and_1() const override { return true; }
    std::vector<double> candidate_values(std::size_t max_count) const override {
        return distance_values(n_, F_, max_count);
    }
    detail::RootBracket root_bracket(const detail::Target& target) const override {
        const int n = n_;
        const double sides = alternative_ == Alternative::two_sided ? 2 : 1;
        const double q = target.upper ? target.level : 1 - target.level;
        double guess = std::clamp(std::sqrt(-std::log(std::max(q, 1e-300) / sides) / (2.0 * n)), 0.5 / n, 1.0);
        if (!(guess > 0 && guess < 1.5)) guess = 0.75;
        // f(0): P(D_n >= 0) = 1 and P(D_n < 0) = 0; nothing reaches 1.5.
        const double f_lo = target.upper ? -std::log(target.level) : std::numeric_limits<double>::infinity();
        return {0, f_lo, 1.5, -std::numeric_limits<double>::infinity(), guess};
    }
    double support_end(bool upper) const override {
        // D_n >= 1/(2n) always (a sample at the midpoints (2i - 1)/(2n) reaches it), D_n+ and
        // D_n- come arbitrarily close to 0, and P(D_n >= d) > 0 for every d < 1.
        const bool two = alternative_ == Alternative::two_sided;
        return upper ? 1 : (two ? 0.5 / n_ : 0);
    }
    std::pair<double, double> search_interval(const detail::Target& /*target*/) const override { return {0, 1.5}; }
    bool continuous_for_continuous_F() const override { return true; }
    std::string name() const override { return "D_n"; }

private:
    int n_;
    Distribution F_;
    Alternative alternative_;
};

// The hooks of the KS law, after its rule on the sample size: 0 .. max_ks_n, and up to
// max_discrete_ks_n for a purely discrete F (the windowed engine's).
std::shared_ptr<const detail::LawHooks> ks_hooks(int n, Distribution F, Alternative alternative) {
    if (!(n > max_ks_n && n <= max_discrete_ks_n && F.is_discrete())) detail::check_ks_sample_size(n);
    return std::make_shared<const KsLawHooks>(n, std::move(F), alternative);
}

// pmf: a value of the statistic and the next one count as distinct when they lie more than
// this apart, beyond twice the band's 1e-10 by which a distance near d counts as reaching d.
constexpr double pmf_separation = 2.5e-10;
// ... and a d within the band's tolerance of a value is that value.
constexpr double jump_distance = 1e-10;

// P(D_n = d) for a purely discrete F, given the candidate values of the statistic: the tail at
// the candidate at d less the tail at the next candidate, on the smaller tail (sf or cdf) so
// that the difference keeps its digits; 0 where d is no candidate or the law has no atom there.
double pmf_from_values(const KsDistribution& law, const std::vector<double>& values, double d) {
    if (std::isnan(d)) return nan;
    const auto at = std::lower_bound(values.begin(), values.end(), d - jump_distance);
    if (at == values.end() || *at > d + jump_distance) return 0;
    const auto next = std::upper_bound(at, values.end(), *at + pmf_separation);
    const KsProbabilities here = sf_cdf(law, *at);
    if (next == values.end()) return here.sf;
    const KsProbabilities beyond = sf_cdf(law, *next);
    const double mass = here.sf < 0.5 ? here.sf - beyond.sf : beyond.cdf - here.cdf;
    const double scale = here.sf < 0.5 ? here.sf : beyond.cdf;
    return mass > detail::plateau_tolerance * scale ? mass : 0;
}

std::vector<double> pmf_values(const KsDistribution& law) {
    if (!law.distribution().is_discrete()) {
        throw input_error(law.distribution().is_continuous()
                              ? "D_n of a continuous F has a density (pdf), not a pmf"
                              : "D_n of a mixed F has neither a pmf nor a density: use cdf and sf");
    }
    std::vector<double> values = distance_values(law.n(), law.distribution(), detail::max_candidate_values);
    if (values.empty()) {
        throw input_error("the statistic takes more than " + std::to_string(detail::max_candidate_values) +
                          " values here: its pmf is not listed; use cdf and sf");
    }
    return values;
}

// The density of D_n for a continuous F: its cdf is a polynomial in d between the multiples
// of 1/(2n) (Durbin 1973, "Distribution theory for tests based on the sample distribution
// function", the matrix form of the law), so the derivative is taken inside the piece that
// holds d (the right one at a multiple): a central difference, or a one-sided one of second
// order near an end, each improved by one Richardson step from h and h/2. The differences are
// taken on the smaller tail, which keeps its relative precision.
double density(const KsDistribution& law, double d) {
    const int n = law.n();
    if (n == 0 || d <= 0 || d >= 1) return 0;
    const double width = 1.0 / (2.0 * n);
    const double left = std::floor(d / width) * width, right = left + width;
    const double h = std::min(width / 8, 1e-3 / (1 + 4.0 * n * d));
    const bool upper = sf(law, d) < 0.5;
    const auto g = [&](double x) {
        const KsProbabilities p = sf_cdf(law, x);
        return upper ? -p.sf : p.cdf;
    };
    double estimate = 0;
    if (d - left >= h && right - d >= h) {
        const auto central = [&](double step) { return (g(d + step) - g(d - step)) / (2 * step); };
        estimate = (4 * central(h / 2) - central(h)) / 3;
    } else {
        const double direction = d - left < h ? 1 : -1;  // into the piece
        const double g0 = g(d);
        const auto one_sided = [&](double step) {
            const double s = direction * step;
            return (-3 * g0 + 4 * g(d + s) - g(d + 2 * s)) / (2 * s);
        };
        estimate = (4 * one_sided(h / 2) - one_sided(h)) / 3;
    }
    return std::max(estimate, 0.0);
}

void require_continuous(const KsDistribution& law) {
    if (!law.distribution().is_continuous()) {
        throw input_error(law.distribution().is_discrete()
                              ? "D_n of a discrete F takes finitely many values: it has a pmf, not a density"
                              : "D_n of a mixed F has neither a pmf nor a density: use cdf and sf");
    }
}

template <typename Scalar>
std::vector<double> each(const std::vector<double>& x, int workers, Scalar&& scalar) {
    std::vector<double> out(x.size());
    detail::parallel_for(x.size(), workers, [&](std::size_t i) { out[i] = scalar(x[i]); });
    return out;
}
}  // namespace

KsDistribution::KsDistribution(int n, Distribution F, Alternative alternative)
    : StatisticDistribution(ks_hooks(n, std::move(F), alternative)), alternative_(alternative) {}

double pdf(const KsDistribution& law, double d) {
    require_continuous(law);
    return std::isnan(d) ? nan : density(law, d);
}

double pmf(const KsDistribution& law, double d) { return pmf_from_values(law, pmf_values(law), d); }

std::vector<double> pdf(const KsDistribution& law, const std::vector<double>& d, int workers) {
    require_continuous(law);
    return each(d, workers, [&](double x) { return std::isnan(x) ? nan : density(law, x); });
}

std::vector<double> pmf(const KsDistribution& law, const std::vector<double>& d, int workers) {
    const std::vector<double> values = pmf_values(law);
    return each(d, workers, [&](double x) { return pmf_from_values(law, values, x); });
}

}  // namespace bandcore
