#ifndef BANDCORE_KS_LAW_QUANTILE_HPP
#define BANDCORE_KS_LAW_QUANTILE_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_distribution.hpp>

namespace bandcore::detail {

// A purely discrete F's statistic takes at most this many candidate values before its
// quantiles are found by bisection instead (their list costs 8 bytes and a sort each).
constexpr std::size_t max_candidate_values = 4000000;

// Two tails at candidate values differ (a value of the statistic lies between them) when
// they differ by more than this relative amount; equal tails are computed from one band.
constexpr double plateau_tolerance = 1e-11;

// What a quantile asks for, on the tail that keeps its digits: the smallest t with
// P(T >= t) <= level (upper), or with P(T < t) >= level (lower; level 0 asks for
// P(T < t) > 0, the bottom of the support). Both are non-decreasing in t.
struct Target {
    bool upper;
    double level;
};

// A bracket of the root for a continuous F: the target is not reached at lo and is reached at
// hi, with the log-distance f of the tail from the level known there (see continuous_root).
struct RootBracket {
    double lo, f_lo, hi, f_hi;
    double guess;  // a first point to try inside, or NaN
};

// The law of a band statistic T as the one quantile algorithm needs it (the KS law and the
// sup statistics' laws implement it).
class QuantileLaw {
public:
    virtual ~QuantileLaw() = default;
    virtual int n() const = 0;
    virtual const Distribution& distribution() const = 0;
    // P(T >= t) and P(T < t) from one run of the engine, and P(T >= t) alone.
    virtual KsProbabilities both(double t) const = 0;
    virtual double upper_tail(double t) const = 0;
    // For a purely discrete F: every value T takes (ascending, values one apart merged), or
    // empty when there would be more than max_count.
    virtual std::vector<double> candidate_values(std::size_t max_count) const = 0;
    // For a continuous F and 0 < level (< 1 for upper targets): the bracket of the root.
    virtual RootBracket root_bracket(const Target& target) const = 0;
    // For a continuous F and level 0: the end of the support (upper: the largest value).
    virtual double support_end(bool upper) const = 0;
    // For the plain bisection: a t at which the target is not reached (or any t, when it is
    // reached everywhere) and one at which it is.
    virtual std::pair<double, double> search_interval(const Target& target) const = 0;
    // Whether the law is continuous for a continuous F (not so where a range's end gives the
    // statistic atoms).
    virtual bool continuous_for_continuous_F() const = 0;
    // The statistic's name in the descriptions, "D_n".
    virtual std::string name() const = 0;
};

// The quantile for the target, with P(T >= value) and what the value means.
KsCriticalValue solve_quantile(const QuantileLaw& law, Target target, QuantileRule rule);

// isf_details and quantile of any such law: NaN for a level that is not a probability; the
// target chosen on the tail that keeps its digits.
KsCriticalValue law_isf(const QuantileLaw& law, double q, QuantileRule rule);
double law_quantile(const QuantileLaw& law, double p, QuantileRule rule);

// The log-distance of the tail from the level at t: > 0 before the root, <= 0 from it on.
double root_distance(const QuantileLaw& law, const Target& target, double t);

// A statistic on whole numbers 0 .. top (the two-sample statistic's numerator c = m n D), as
// its critical value needs it: the tail P(T >= c), non-increasing and constant between the
// values T takes, and a superset of those values (next_value(c): the smallest one >= c, top + 1
// if none; previous_value(c): the largest one <= c). A tail at c costs about c (the band's area), so the search never
// goes far beyond the critical value: it starts from `guess` (the limiting law's) and widens by a quarter.
struct WholeNumberLaw {
    std::function<double(std::int64_t)> upper_tail;
    std::function<std::int64_t(std::int64_t)> next_value;
    std::function<std::int64_t(std::int64_t)> previous_value;  // the largest one <= c (0 if none)
    std::int64_t top = 0;
    std::int64_t guess = 1;
};

// The smallest value v that T takes with P(T >= v) <= q (0 < q < 1), or -1 when no value is
// that rare: first the smallest c with P(T >= c) <= q, by regula falsi on the log tail within a
// bracket around the guess (bisection where it is slow), then the last c with the same tail,
// which T takes (tails within plateau_tolerance count as the same).
std::int64_t whole_number_critical_value(const WholeNumberLaw& law, double q);

}  // namespace bandcore::detail

#endif
