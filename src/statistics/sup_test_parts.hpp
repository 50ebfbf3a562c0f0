#ifndef BANDCORE_KS_SUP_TEST_PARTS_HPP
#define BANDCORE_KS_SUP_TEST_PARTS_HPP

#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/sup_statistics.hpp>

// sup_test in its two parts, so that a batch can run the engine once for the samples that
// share a size and a statistic (one band).

namespace bandcore::detail {

// Everything of sup_test but the p-value: the checks of the sample, the statistic, where it
// is attained, the range, diagnostics and warnings (pvalue 1, underflow false).
SupTestResult sup_test_observed(const std::vector<double>& sample, const Distribution& F,
                                const SupBandStatistic& statistic);

// The result's p-value, P(T >= value) for its n under F, with its underflow flag.
void set_sup_pvalue(SupTestResult& result, double pvalue);

}  // namespace bandcore::detail

#endif
