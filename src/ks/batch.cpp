/*
 * Applies the one-sample Kolmogorov-Smirnov functions and the support diagnostics to many inputs,
 * spread over workers by parallel_for. Each batch function sizes its result before the loop
 * starts, and the body for index i writes only slot i, so tasks share no output element and
 * results keep the order of the inputs. An empty input gives an empty result. The Distribution is
 * shared by reference among all tasks, which rely on its model being immutable once built.
 */
#include <bandcore/batch.hpp>

#include <cstddef>

#include "numerics/parallel_for.hpp"

namespace bandcore {

std::vector<double> ks_sf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers,
                                Alternative alternative) {
    std::vector<double> result(d.size());
    detail::parallel_for(d.size(), workers, [&](std::size_t i) { result[i] = ks_sf(n, d[i], F, alternative); });
    return result;
}

std::vector<double> ks_cdf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers,
                                 Alternative alternative) {
    std::vector<double> result(d.size());
    detail::parallel_for(d.size(), workers, [&](std::size_t i) { result[i] = ks_cdf(n, d[i], F, alternative); });
    return result;
}

std::vector<KsTestResult> ks_test_batch(const std::vector<std::vector<double>>& samples, const Distribution& F,
                                        int workers, Alternative alternative) {
    std::vector<KsTestResult> result(samples.size());
    detail::parallel_for(samples.size(), workers,
                         [&](std::size_t i) { result[i] = ks_test(samples[i], F, alternative); });
    return result;
}

std::vector<FitDiagnostics> continuous_support_diagnostics_batch(const std::vector<std::vector<double>>& samples,
                                                                 double low, double high, int workers) {
    std::vector<FitDiagnostics> result(samples.size());
    detail::parallel_for(samples.size(), workers,
                         [&](std::size_t i) { result[i] = continuous_support_diagnostics(samples[i], low, high); });
    return result;
}

}  // namespace bandcore
