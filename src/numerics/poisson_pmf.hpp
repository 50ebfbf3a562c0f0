#ifndef BANDCORE_POISSON_PMF_HPP
#define BANDCORE_POISSON_PMF_HPP

#include <cassert>
#include <cmath>

#include "numerics/aligned_array.hpp"
#include "numerics/poisson_saddle_point.hpp"

namespace bandcore::detail {

// Poisson probabilities that stay finite where lambda^k and k! overflow. For lambda < 1 they
// are taken in log space, exp(k ln(lambda) - lambda - ln k!), with ln k! tabulated once per
// generator (one lgamma per count); the exponent's terms are then at most k |ln lambda| + ln k!
// and the relative error about that many ulps, which matters only for counts far in the tail.
// For lambda >= 1 those terms grow like k ln k (1.5e-11 relative at k = 10^4), so the
// saddle-point form of poisson_saddle_point.hpp is used instead: a few ulps for every k.
class PoissonPMFGenerator {
public:
    // Values for the counts 0 .. max_n - 1 are available; asserts max_n > 0.
    explicit PoissonPMFGenerator(int max_n);
    ~PoissonPMFGenerator();

    PoissonPMFGenerator(const PoissonPMFGenerator&) = delete;
    PoissonPMFGenerator& operator=(const PoissonPMFGenerator&) = delete;

    // pmf[k] = P(Poisson(lambda) = k) for k = 0 .. n-1; pmf must hold n doubles.
    // lambda = 0 gives the unit impulse.
    void compute_pmf(int n, double lambda, double* pmf) const;

    // P(Poisson(lambda) = k) for 0 <= k < max_n (the upper bound is not checked); the same
    // value, bit for bit, as entry k of compute_pmf.
    double evaluate_pmf(double lambda, int k) const;

private:
    int max_n;
    AlignedArray<double> log_gamma_table;  // max_n + 1 entries, entry i = lgamma(i); entry k + 1 = ln k!
};

// P(Poisson(lambda) = k) without a table. The engines call it as poisson_pmf(n, n), the
// normalising constant that turns a Poisson-process probability into an ECDF probability;
// for lambda = 0 (the case n = 0) it is 1. Saddle-point form, evaluated in long double and
// rounded once: within one ulp or so for every k (exp(n ln n - n - lgamma(n + 1)) was off by
// 1.5e-11 at n = 10^4 and 7e-10 at n = 10^6).
inline double poisson_pmf(double lambda, int k) {
    assert(k >= 0);
    if (lambda == 0) return 1;
    return static_cast<double>(poisson_saddle_point::pmf<long double>(k, lambda));
}

}  // namespace bandcore::detail

#endif
