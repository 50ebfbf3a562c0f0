#ifndef BANDCORE_KS_SUP_TEST_PARTS_HPP
#define BANDCORE_KS_SUP_TEST_PARTS_HPP

#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/sup_statistics.hpp>

// sup_test in its two parts, so that a batch can run the engine once for the samples that
// share a size and a statistic (one band).

namespace bandcore::detail {

// SupBandStatistic::evaluate for a sample that passed check_test_sample (test_parts.hpp).
SupObserved sup_evaluate_checked(const SupBandStatistic& statistic, const std::vector<double>& checked_sample,
                                 const Distribution& F);

// Everything of sup_test but the p-value, for a sample that passed check_test_sample: the
// statistic, where it is attained, the range, diagnostics and warnings (pvalue 1, underflow
// false).
SupTestResult sup_test_observed(const std::vector<double>& checked_sample, const Distribution& F,
                                const SupBandStatistic& statistic);

// The result's p-value, P(T >= statistic) for its n under F, with the one underflow rule
// (set_test_pvalue; the sample is measured again only where the p-value is 0).
void set_sup_pvalue(SupTestResult& result, double pvalue, const std::vector<double>& checked_sample,
                    const Distribution& F);

}  // namespace bandcore::detail

#endif
