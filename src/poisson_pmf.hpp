#ifndef BANDCORE_POISSON_PMF_HPP
#define BANDCORE_POISSON_PMF_HPP

#include <cassert>
#include <cmath>

// Poisson probabilities in log space, exp(k ln(lambda) - lambda - ln k!), which stays finite
// where lambda^k and k! overflow. ln k! is tabulated once per generator (one lgamma per count),
// so a PMF vector costs one logarithm and one exponential per entry.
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
    double* log_gamma_table;  // max_n + 1 entries, entry i = lgamma(i); entry k + 1 = ln k!
};

// P(Poisson(lambda) = k) without a table. The engines call it as poisson_pmf(n, n), the
// normalising constant that turns a Poisson-process probability into an ECDF probability;
// for lambda = 0 (the case n = 0) it is 1.
inline double poisson_pmf(double lambda, int k) {
    assert(k >= 0);
    if (lambda == 0) return 1;
    return std::exp((k * std::log(lambda) - lambda) - std::lgamma(k + 1.0));
}

#endif
