#ifndef BANDCORE_KS_KS_TEST_PARTS_HPP
#define BANDCORE_KS_KS_TEST_PARTS_HPP

#include <cmath>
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

// The statistic's running maximum: a difference F_n - F at x counts for the alternative's
// side (greater: F_n above F; less: below), the largest |difference| kept with its place.
inline void consider_difference(KsStatistic& result, Alternative alternative, double difference, double x) {
    if (alternative == Alternative::greater && difference < 0) return;
    if (alternative == Alternative::less && difference > 0) return;
    if (std::fabs(difference) > result.value) {
        result.value = std::fabs(difference);
        result.location = x;
        result.sign = difference > 0 ? 1 : -1;
    }
}

}  // namespace bandcore::detail

#endif
