/*
 * Computes Poisson probabilities by a form chosen from the rate: an exact impulse at 0, tabulated
 * log-gamma values below 1, the saddle point from 1 up. The array and single-value methods share
 * these branches and the grouping of operations, which keeps their results identical.
 */
#include "numerics/poisson_pmf.hpp"

#include <cassert>
#include <cmath>

namespace bandcore::detail {

namespace {
std::size_t table_size(int max_n) {
    assert(max_n > 0);
    return static_cast<std::size_t>(max_n) + 1;
}
}  // namespace

PoissonPMFGenerator::PoissonPMFGenerator(int count) : max_n(count), log_gamma_table(table_size(count)) {
    for (int i = 0; i <= max_n; ++i) log_gamma_table[static_cast<std::size_t>(i)] = std::lgamma(static_cast<double>(i));
}

PoissonPMFGenerator::~PoissonPMFGenerator() = default;

void PoissonPMFGenerator::compute_pmf(int n, double lambda, double* pmf) const {
    assert(n <= max_n);
    assert(n > 0);
    assert(lambda >= 0);
    // Zero is split off because log(0) is minus infinity and its product with k = 0 would be NaN.
    if (lambda == 0) {
        for (int k = 0; k < n; ++k) pmf[k] = 0;
        pmf[0] = 1;
        return;
    }
    if (lambda >= 1) {
        for (int k = 0; k < n; ++k) pmf[k] = poisson_saddle_point::pmf<double>(k, lambda);
        return;
    }
    const double log_lambda = std::log(lambda);
    for (int k = 0; k < n; ++k) {
        // The index k + 1 reaches at most n <= max_n, the table's last entry.
        pmf[k] = std::exp((k * log_lambda - lambda) - log_gamma_table[k + 1]);
    }
}

double PoissonPMFGenerator::evaluate_pmf(double lambda, int k) const {
    assert(lambda >= 0);
    assert(k >= 0);
    if (lambda == 0) return k == 0 ? 1 : 0;
    if (lambda >= 1) return poisson_saddle_point::pmf<double>(k, lambda);
    return std::exp((k * std::log(lambda) - lambda) - log_gamma_table[k + 1]);
}

}  // namespace bandcore::detail
