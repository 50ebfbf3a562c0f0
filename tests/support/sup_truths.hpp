#ifndef BANDCORE_TESTS_SUP_TRUTHS_HPP
#define BANDCORE_TESTS_SUP_TRUTHS_HPP

// Independent truths for the sup statistics (higher criticism, Berk-Jones, reversed Berk-Jones,
// Renyi): their local values written out from the papers' formulas, the statistic by its
// definition over the points that can hold the supremum, the exact law of a discrete F by
// enumerating the multinomial counts, and a band by plain bisection on the defining inequality.
// Shared by tests/statistics/test_sup_statistics.cpp and bench/statistics/sup_accuracy.cpp.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>

namespace sup_truths {
using bandcore::Alternative;
using bandcore::Distribution;
using bandcore::SupRange;
using bandcore::SupStatistic;

// The local values written out from the papers' formulas (Donoho and Jin 2004; Berk and Jones
// 1979; Jager and Wellner 2007; Renyi 1953), on the upper side (F_n = v above F = u) or the
// lower one, in long double (64-bit significand): K's two logarithms cancel where v is near u,
// but with 11 bits more than a double the truth keeps the double's digits there.
inline long double divergence(long double x, long double y) {
    long double total = 0;
    if (x > 0) total += x * std::log(x / y);
    if (x < 1) total += (1 - x) * std::log((1 - x) / (1 - y));
    return total;
}
// A binomial tail by summing the probabilities term by term in long double, the smaller tail
// summed and the other taken as its complement: P(B >= k) (upper) or P(B <= k), B ~ Bin(n, u).
// With `complement`, also 1 - the tail, summed (not subtracted) where it is the smaller.
inline long double binomial_tail(int n, int k, double u, bool upper, long double* complement = nullptr) {
    long double unused = 0;
    long double& rest = complement ? *complement : unused;
    rest = 0;
    if (upper ? k <= 0 : k >= n) return 1;
    if (u <= 0) return (rest = upper ? 1 : 0), upper ? 0 : 1;
    if (u >= 1) return (rest = upper ? 0 : 1), upper ? 1 : 0;
    // The term at first from its logarithm, the others by the ratio of neighbours.
    const int first = upper ? k : k + 1;  // P(B >= first) and P(B < first)
    const long double p = u, q = 1 - p;
    const long double at_first =
        std::exp(std::lgamma(n + 1.0L) - std::lgamma(first + 1.0L) - std::lgamma(n - first + 1.0L) +
                 first * std::log(p) + (n - first) * std::log(q));
    long double at_least = 0, below = 0, term = at_first;
    for (int j = first; j <= n; ++j, term *= (n - j + 1) * p / (j * q)) at_least += term;
    term = at_first;
    for (int j = first - 1; j >= 0; --j) below += (term *= (j + 1) * q / ((n - j) * p));
    rest = upper ? below : at_least;
    return upper ? (at_least < below ? at_least : 1 - below) : (below < at_least ? below : 1 - at_least);
}

// The local value at count k of n (F_n = k / n exactly).
inline long double psi_at_count(SupStatistic statistic, int n, int k, long double u, bool upper,
                                bool two_sided = false) {
    const long double v = static_cast<long double>(k) / n;
    const long double over = upper ? v - u : u - v;  // the deviation on this side
    switch (statistic) {
        case SupStatistic::higher_criticism:
            return std::sqrt(static_cast<long double>(n)) * over / std::sqrt(u * (1 - u));
        case SupStatistic::berk_jones:
            return over > 0 ? divergence(v, u) : 0;
        case SupStatistic::reversed_berk_jones: {
            // F_n within [1/n, 1 - 1/n], where K(F, F_n) is finite.
            const long double w = upper ? std::min(v, 1 - 1.0L / n) : std::max(v, 1.0L / n);
            return (upper ? w > u : w < u) ? divergence(u, w) : 0;
        }
        case SupStatistic::renyi:
            return over / u;
        case SupStatistic::renyi_upper:
            return over / (1 - u);
        case SupStatistic::equal_local_levels:
            // Two-sided: -log(2 min(P(B <= n F_n), P(B >= n F_n))), each side's tail doubled
            // (Aldor-Noiman et al. 2013).
            {
                // -log of a tail near 1 from its complement, summed: no digits lost to 1 - rest.
                long double rest = 0;
                const long double tail = binomial_tail(n, k, static_cast<double>(u), upper, &rest);
                const long double doubled = two_sided ? std::log(2.0L) : 0.0L;
                return (rest < 0.5L ? -std::log1p(-rest) : -std::log(tail)) - doubled;
            }
    }
    return 0;
}
inline double psi(SupStatistic statistic, int n, double v, double u, bool upper, bool two_sided = false) {
    return static_cast<double>(psi_at_count(statistic, n, static_cast<int>(std::lround(v * n)), u, upper, two_sided));
}

// T by its definition: the sup over the points t with a <= F(t) <= b (and left limits) of the
// local value of each side the alternative takes; the points that can hold the sup are the
// sample values, the range's ends F^-1(a), F^-1(b) and +-infinity, each at t and just left of t.
inline double definition(SupStatistic statistic, Alternative alternative, SupRange range, std::vector<double> x,
                         const Distribution& F, const std::function<double(double)>& quantile) {
    std::sort(x.begin(), x.end());
    const int n = static_cast<int>(x.size());
    long double best = -INFINITY;
    const auto at = [&](int k, double u) {
        if (u < range.lower || u > range.upper) return;
        if (alternative != Alternative::less)
            best = std::max(best, psi_at_count(statistic, n, k, u, true, alternative == Alternative::two_sided));
        if (alternative != Alternative::greater)
            best = std::max(best, psi_at_count(statistic, n, k, u, false, alternative == Alternative::two_sided));
    };
    const auto both = [&](double t) {
        const auto up_to = static_cast<int>(std::upper_bound(x.begin(), x.end(), t) - x.begin());
        const auto below = static_cast<int>(std::lower_bound(x.begin(), x.end(), t) - x.begin());
        at(up_to, F.cdf(t));
        at(below, F.left_limit(t));
    };
    for (double t : x) both(t);
    both(quantile(range.lower));
    both(quantile(range.upper));
    at(0, 0);
    at(n, 1);
    return static_cast<double>(best);
}

// The smallest x with F(x) >= p, by bisection on F (for the tests' F on [lo, hi]).
inline std::function<double(double)> quantile_of(const Distribution& F, double lo, double hi, bool whole_numbers) {
    return [=](double p) {
        if (whole_numbers) {
            double k = lo;
            while (k < hi && F.cdf(k) < p) ++k;
            return k;
        }
        double a = lo, b = hi;
        for (int i = 0; i < 200; ++i) {
            const double m = (a + b) / 2;
            (F.cdf(m) >= p ? b : a) = m;
        }
        return b;
    };
}

// A mixed F on [0, 1]: slope 0.6 up to 0.5, a jump from 0.3 to 0.6 there, slope 0.8 after.
inline Distribution mixed() {
    return Distribution::from_function(
        [](double x) {
            if (x < 0) return 0.0;
            if (x < 0.5) return 0.6 * x;
            return std::min(1.0, 0.6 + 0.8 * (x - 0.5));
        },
        {{0.5, 0.3, 0.6}}, "mixed");
}

// The statistics, alternatives and ranges that the test and the accuracy program check.
struct Case {
    SupStatistic statistic;
    Alternative alternative;
    std::optional<SupRange> range;
};

inline const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        {SupStatistic::higher_criticism, Alternative::greater, std::nullopt},
        {SupStatistic::higher_criticism, Alternative::two_sided, std::nullopt},
        {SupStatistic::higher_criticism, Alternative::less, SupRange{0.05, 0.7}},
        {SupStatistic::berk_jones, Alternative::two_sided, std::nullopt},
        {SupStatistic::berk_jones, Alternative::greater, std::nullopt},
        {SupStatistic::berk_jones, Alternative::less, SupRange{0.1, 0.9}},
        {SupStatistic::reversed_berk_jones, Alternative::two_sided, std::nullopt},
        {SupStatistic::reversed_berk_jones, Alternative::greater, std::nullopt},
        {SupStatistic::renyi, Alternative::greater, SupRange{0.2, 1}},
        {SupStatistic::renyi, Alternative::two_sided, std::nullopt},
        {SupStatistic::renyi_upper, Alternative::less, std::nullopt},
        {SupStatistic::renyi_upper, Alternative::two_sided, std::nullopt},
        {SupStatistic::equal_local_levels, Alternative::two_sided, std::nullopt},
        {SupStatistic::equal_local_levels, Alternative::greater, std::nullopt},
        {SupStatistic::equal_local_levels, Alternative::less, SupRange{0.1, 0.9}},
    };
    return list;
}

inline std::string label(const Case& c) {
    return std::string(bandcore::to_string(c.statistic)) + " " + bandcore::to_string(c.alternative);
}

// Every sample of n on the atoms (ascending, probabilities `mass`) with its statistic by the
// definition and its multinomial probability.
struct Outcome {
    std::vector<double> sample;
    double value;
    double probability;
};
inline std::vector<Outcome> enumerate_law(SupStatistic statistic, Alternative alternative, SupRange range, int n,
                                          const Distribution& F, const std::vector<double>& atoms,
                                          const std::function<double(double)>& quantile) {
    std::vector<double> mass;
    for (double a : atoms) mass.push_back(F.cdf(a) - F.left_limit(a));
    std::vector<Outcome> out;
    std::vector<int> counts(atoms.size(), 0);
    // Compositions of n into atoms.size() counts, in lexicographic order.
    const std::function<void(std::size_t, int)> place = [&](std::size_t j, int left) {
        if (j + 1 == atoms.size()) {
            counts[j] = left;
            Outcome o;
            double log_p = std::lgamma(n + 1.0);
            for (std::size_t k = 0; k < atoms.size(); ++k) {
                o.sample.insert(o.sample.end(), static_cast<std::size_t>(counts[k]), atoms[k]);
                log_p += counts[k] * std::log(mass[k]) - std::lgamma(counts[k] + 1.0);
            }
            o.value = definition(statistic, alternative, range, o.sample, F, quantile);
            o.probability = std::exp(log_p);
            out.push_back(o);
            return;
        }
        for (counts[j] = 0; counts[j] <= left; ++counts[j]) place(j + 1, left - counts[j]);
    };
    place(0, n);
    return out;
}

// P(T >= value) by the enumeration, every statistic within a relative 1e-12 of value, or 1e-15
// of it, counting as equal (the library's tie rule; ell's values come as close to 0 as 1e-13,
// and are 0 exactly where a binomial tail is 1/2, which the sums round to either side).
inline double enumerated_tail(const std::vector<Outcome>& law, double value) {
    double total = 0;
    for (const Outcome& o : law) total += o.value >= value - 1e-12 * std::fabs(value) - 1e-15 ? o.probability : 0;
    return total;
}

// The band of a continuous F by 200 halvings of [a, b] at every count on the inequality
// psi(k / n, u) >= cut in long double (at the range's ends too: their local values are closed
// forms, two of them 1e-17 apart two atoms of the law): the upper steps h (count i + 1 crosses
// up to h[i]) and lower steps g (count i crosses from g[i] on), made monotone as running
// maximum and minimum.
struct BisectedBand {
    std::vector<double> g, h;
};
inline BisectedBand bisected_band(SupStatistic statistic, Alternative alternative, SupRange range, int n, double cut) {
    const bool two_sided = alternative == Alternative::two_sided;
    std::vector<double> g(n, 1.0), h(n, 0.0);
    const auto reaches = [&](int k, double u, bool upper) {
        return psi_at_count(statistic, n, k, u, upper, two_sided) >= cut;
    };
    // Upper side: count i + 1 crosses up to the largest u with psi+ >= c.
    if (alternative != Alternative::less) {
        for (int i = 0; i < n; ++i) {
            h[i] = i > 0 ? h[i - 1] : 0.0;
            if (!reaches(i + 1, range.lower, true)) continue;
            double a = range.lower, b = range.upper;
            if (reaches(i + 1, b, true)) {
                a = b;
            } else {
                for (int k = 0; k < 200; ++k) {
                    const double m = (a + b) / 2;
                    (reaches(i + 1, m, true) ? a : b) = m;
                }
            }
            h[i] = std::max(a, i > 0 ? h[i - 1] : 0.0);
        }
    }
    if (alternative != Alternative::greater) {
        for (int i = n - 1; i >= 0; --i) {
            const double above = i + 1 < n ? g[i + 1] : 1.0;
            g[i] = above;
            if (!reaches(i, range.upper, false)) continue;
            double a = range.lower, b = range.upper;
            if (reaches(i, a, false)) {
                b = a;
            } else {
                for (int k = 0; k < 200; ++k) {
                    const double m = (a + b) / 2;
                    (reaches(i, m, false) ? b : a) = m;
                }
            }
            g[i] = std::min(b, above);
        }
    }
    return {g, h};
}

}  // namespace sup_truths

#endif
