#ifndef BANDCORE_KS_KS_TEST_PARTS_HPP
#define BANDCORE_KS_KS_TEST_PARTS_HPP

#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

namespace bandcore::detail {

// The one-sample test's rule on its sample: not empty, at most max_ks_n values.
void check_test_sample(const std::vector<double>& sample);

// The one-sample test up to its p-value, shared by ks_test and ks_test_asymptotic: the result
// with its statistic, diagnostics and warnings (pvalue left at 1), and the sample values it
// measured (those near an atom moved onto it).
struct KsTestBeforePvalue {
    KsTestResult result;
    std::vector<double> values;
};
KsTestBeforePvalue ks_test_before_pvalue(const std::vector<double>& sample, const Distribution& F,
                                         Alternative alternative);

}  // namespace bandcore::detail

#endif
