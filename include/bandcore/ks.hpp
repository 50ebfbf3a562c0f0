#ifndef BANDCORE_KS_HPP
#define BANDCORE_KS_HPP

#include <string>
#include <vector>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/test_result.hpp>

// Exact Kolmogorov-Smirnov statistics and p-values for any hypothesised F, continuous,
// purely discrete or mixed. D_n = sup_x |F_n(x) - F(x)|, where the supremum also runs over
// the left limits F_n(x-) - F(x-), so that a sample on the atoms of a discrete F is measured
// as the test's theory requires. Bad input throws std::invalid_argument.
//
// The one-sided statistics, with the same left limits:
//   D_n+ = sup_x (F_n(x) - F(x)),   D_n- = sup_x (F(x) - F_n(x)),   D_n = max(D_n+, D_n-).

namespace bandcore {

// Alternative, parse_alternative and to_string: <bandcore/test_result.hpp>.

// The band of half-width d on the probability scale, as boundary steps for the two-sided
// engine (BoundarySteps, boundary_crossing.hpp): the continuous band i/n + d (lower),
// (i + 1)/n - d (upper) with every step that falls inside a jump of F moved to that jump's end.
// D_n >= d exactly when the empirical CDF of n uniforms leaves it. The doubles are the steps
// as computed in double, fl(fl(i/n) + d); the low parts carry the rest of i/n + d, and of a
// jump's end near 1 the rest of 1 - P(X > x) from F's upper tail (Distribution::upper_tail).
// n = 0 gives empty lists.
BoundarySteps ks_band(int n, double d, const Distribution& F);

// The band of one alternative: for two_sided the band above; for greater (D_n+ >= d exactly when
// n F_n reaches the upper boundary) only its upper steps, with g_steps empty; for less (D_n-)
// only its lower steps, with h_steps n zeros (no upper boundary).
BoundarySteps ks_band(int n, double d, const Distribution& F, Alternative alternative);

// The band of half-width d for an F known by its jumps alone: jump j covers the probabilities
// [jump_bottoms[j], jump_tops[j]] (F(s_j-) and F(s_j); both lists in [0, 1], ascending, each
// bottom at most its top and the jumps disjoint). The lower steps are tested `tolerance` below
// their value and the upper steps `tolerance` above it, so that a step on a jump's end keeps
// its continuous value and a distance of d counts as reaching d; ks_band(n, d, F) is this band
// for F's jumps with tolerance 1e-10; this one serves jumps taken another way (bandrun's tables
// take F(s - 1e-11) for the bottom). Its steps are the doubles alone (no low parts), as a
// boundary file holds them. Bad lists are an input error; n = 0 gives empty lists.
BoundarySteps ks_band(int n, double d, const std::vector<double>& jump_bottoms, const std::vector<double>& jump_tops,
                      double tolerance);

struct KsStatistic {
    double value = 0;     // D_n
    double location = 0;  // the sample value x at which it is attained (at x or just left of it)
    int sign = 0;         // +1 where F_n lies above F there, -1 where below (0 for an empty sample)
    double level = 0;     // F(x) or F(x-) there, the one the distance is measured to
};

// The statistic of a sample (finite values) against F: D_n, D_n+ (greater, sign +1) or D_n-
// (less, sign -1). Both one-sided statistics are >= 0: F_n = 1 >= F at the largest value.
KsStatistic ks_statistic(const std::vector<double>& sample, const Distribution& F,
                         Alternative alternative = Alternative::two_sided);

// P(D_n >= d) and P(D_n < d) for n samples from F (D_n, D_n+ or D_n- by the alternative), each
// with full relative precision: both from the two-sided engine (for one side with the other
// side uncrossable), the tail as its crossing probability, a sum of positive terms, so that a
// tail of 1e-300 keeps its digits. 0 <= n <= max_ks_n.
// For a purely discrete F the windowed engine, whose memory is the band's width and not n,
// serves n above max_ks_n up to max_discrete_ks_n (the two engines agree to 1e-13; up to
// max_ks_n the block engine's results stand to the last bit).
constexpr int max_ks_n = 10000000;
constexpr int max_discrete_ks_n = 2000000000;
double ks_sf(int n, double d, const Distribution& F, Alternative alternative = Alternative::two_sided);
double ks_cdf(int n, double d, const Distribution& F, Alternative alternative = Alternative::two_sided);

struct KsProbabilities {
    double sf = 0;   // P(D_n >= d)
    double cdf = 1;  // P(D_n < d)
    // One of them is below the smallest normal double, 2.2250738585072014e-308: reported as 0.
    bool underflow = false;
};
// Both from one run of the engine.
KsProbabilities ks_sf_cdf(int n, double d, const Distribution& F, Alternative alternative = Alternative::two_sided);

// The test's result, the one type of every one-sample test (test_result.hpp): statistic is D_n,
// level F or F- where it is attained, cdf NaN (the p-value alone is computed).
using KsTestResult = TestResult;

// The exact one-sample test of a (non-empty) sample against F.
KsTestResult ks_test(const std::vector<double>& sample, const Distribution& F,
                     Alternative alternative = Alternative::two_sided);

struct KsCriticalValue {
    double value = 0;         // the critical value d (+infinity when no value is rare enough)
    double probability = 0;   // P(D_n >= value) under F
    bool discrete = false;    // F purely discrete: the statistic takes finitely many values
    bool attainable = true;   // false: P(D_n >= v) > alpha for every value v D_n takes
    std::string description;  // one line on what the value means for this F
};

// The smallest d with P(D_n >= d) <= alpha (0 < alpha < 1, n >= 1), for D_n, D_n+ or D_n-.
//  - Continuous F: P(D_n >= d) is continuous and decreasing; d is found by bisection to the
//    last bit of a double, so that P(D_n >= value) = alpha to the engine's precision.
//  - Purely discrete F: P(D_n >= d) is a step function of d, and {d : P(D_n >= d) <= alpha}
//    is an interval open at its left end. The value returned is the smallest value the
//    statistic takes (with positive probability) that lies in it: rejecting when
//    D_n >= value is the test of exact level probability <= alpha. When even the largest
//    value the statistic takes is too likely, value is +infinity and attainable is false.
//  - Mixed F: the infimum of that interval, within about 1e-10 (the tolerance by which a
//    distance equal to d counts as reaching d), and P(D_n >= d) just above it.
KsCriticalValue ks_critical_value(int n, double alpha, const Distribution& F,
                                  Alternative alternative = Alternative::two_sided);

// The exact simultaneous confidence band for a continuous F: with probability 1 - alpha the
// true F lies strictly inside (F_n - d, F_n + d) at every x, d the two-sided critical value
// for n = the sample's size. As a step table at the distinct sorted sample values: on
// [x[i], x[i+1]) (the last to infinity) F_n = ecdf[i] and the band is (lower[i], upper[i]),
// clipped to [0, 1]; left of x[0] F_n = 0 and the band is [0, upper_below_first).
struct KsConfidenceBand {
    double alpha = 0;
    double d = 0;                  // the half-width: P(D_n >= d) = alpha for a continuous F
    double upper_below_first = 0;  // min(d, 1)
    std::vector<double> x, ecdf, lower, upper;

    // Whether an F given by its values F(x[i]) and left limits F(x[i]-) at the band's x lies
    // inside: lower[i] < F(x[i]) < upper[i], and F(x[i]-) below the upper end of the step
    // before (upper_below_first for x[0]). Throws input_error unless both have x's size.
    bool contains(const std::vector<double>& cdf_at_x, const std::vector<double>& left_limit_at_x) const;
};
KsConfidenceBand ks_confidence_band(const std::vector<double>& sample, double alpha);

// The acceptance band of the two-sided test of n values against F at level alpha, at the
// (finite) points x: F(x) -+ d clipped to [0, 1], d = ks_critical_value(n, alpha, F).value (for
// a discrete F the smallest value of the statistic of exact level <= alpha). The test rejects at
// level alpha exactly when |F_n - F| reaches d somewhere (at an x or in the left limits); the
// pictures of every interface draw this band around F.
struct KsAcceptanceBand {
    double alpha = 0;
    double d = 0;
    std::vector<double> x, cdf, lower, upper;
};
KsAcceptanceBand ks_acceptance_band(int n, double alpha, const Distribution& F, const std::vector<double>& points);

// The exact power: P(D_n(F) >= d) when the n samples come from G instead of F (D_n, D_n+ or
// D_n-, with ties counting as reaching d as in ks_sf). With U uniform and X = G^-1(U),
// F_n(x) = U_n(G(x)) and F_n(x-) = U_n(G(x-)-), so D_n(F) >= d is the crossing of the uniform
// empirical CDF through boundaries at the values G takes where F(x) = F_n(x) -+ d; a sum of
// positive terms, precise to about 1e-13 of its own size. For G = F it is ks_sf.
double ks_power(int n, double d, const Distribution& F, const Distribution& G,
                Alternative alternative = Alternative::two_sided);

// The boundary steps of that crossing problem (for the two-sided engine, as in ks_band), a step
// near 1 with its low part from G's upper tail.
BoundarySteps ks_power_band(int n, double d, const Distribution& F, const Distribution& G,
                            Alternative alternative = Alternative::two_sided);

}  // namespace bandcore

#endif
