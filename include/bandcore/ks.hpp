#ifndef BANDCORE_KS_HPP
#define BANDCORE_KS_HPP

#include <vector>

#include <bandcore/distribution.hpp>

// Exact Kolmogorov-Smirnov statistics and p-values for any hypothesised F, continuous,
// purely discrete or mixed. D_n = sup_x |F_n(x) - F(x)|, where the supremum also runs over
// the left limits F_n(x-) - F(x-), so that a sample on the atoms of a discrete F is measured
// as the test's theory requires. Bad input throws std::invalid_argument.

namespace bandcore {

// The band of half-width d on the probability scale, as boundary steps for the two-sided
// engine: the continuous band i/n + d (lower), (i + 1)/n - d (upper) with every step that falls
// inside a jump of F moved to that jump's end. D_n >= d exactly when the empirical CDF of n
// uniforms leaves it. n = 0 gives empty lists.
struct BoundarySteps {
    std::vector<double> g_steps;
    std::vector<double> h_steps;
};
BoundarySteps ks_band(int n, double d, const Distribution& F);

struct KsStatistic {
    double value = 0;     // D_n
    double location = 0;  // the sample value x at which it is attained (at x or just left of it)
    int sign = 0;         // +1 where F_n lies above F there, -1 where below (0 for an empty sample)
};

// The statistic of a sample (finite values) against F.
KsStatistic ks_statistic(const std::vector<double>& sample, const Distribution& F);

// P(D_n >= d) and P(D_n < d) for n samples from F, each with full relative precision (the
// tail through the crossing probability, a sum of positive terms). 0 <= n <= max_ks_n.
constexpr int max_ks_n = 10000000;
double ks_sf(int n, double d, const Distribution& F);
double ks_cdf(int n, double d, const Distribution& F);

struct KsProbabilities {
    double sf = 0;   // P(D_n >= d)
    double cdf = 1;  // P(D_n < d)
    // One of them is below the smallest normal double, 2.2250738585072014e-308: reported as 0.
    bool underflow = false;
};
// Both from one run of the engine.
KsProbabilities ks_sf_cdf(int n, double d, const Distribution& F);

struct KsTestResult {
    int n = 0;
    double statistic = 0;
    double location = 0;
    int sign = 0;
    double pvalue = 1;  // P(D_n >= observed statistic) under F
    // The p-value is below the smallest normal double, 2.2250738585072014e-308: reported as 0.
    bool underflow = false;
};

// The exact one-sample test of a (non-empty) sample against F.
KsTestResult ks_test(const std::vector<double>& sample, const Distribution& F);

}  // namespace bandcore

#endif
