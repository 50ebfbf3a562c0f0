#ifndef BANDCORE_KS_KS_TEST_PARTS_HPP
#define BANDCORE_KS_KS_TEST_PARTS_HPP

#include <cmath>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

namespace bandcore::detail {

// D_n, D_n+ or D_n- of a sample whose values are finite (ks_statistic without the check).
KsStatistic ks_statistic_of_checked(const std::vector<double>& sample, const Distribution& F, Alternative alternative);

// The one-sample test up to its p-value, shared by ks_test and ks_test_asymptotic, for a sample
// that passed check_test_sample: the result with its statistic, diagnostics and warnings
// (pvalue left at 1), and the sample values it measured (those near an atom moved onto it).
struct KsTestBeforePvalue {
    KsTestResult result;
    std::vector<double> values;
};
KsTestBeforePvalue ks_test_before_pvalue(const std::vector<double>& checked_sample, const Distribution& F,
                                         Alternative alternative);

// ks_test of a sample that passed check_test_sample.
KsTestResult ks_test_of_checked(const std::vector<double>& checked_sample, const Distribution& F,
                                Alternative alternative);

// The statistic's running maximum: a difference F_n - F at x counts for the alternative's
// side (greater: F_n above F; less: below), the largest |difference| kept with its place and
// the value of F (F(x) or F(x-)) it is measured to.
inline void consider_difference(KsStatistic& result, Alternative alternative, double difference, double x,
                                double level) {
    if (alternative == Alternative::greater && difference < 0) return;
    if (alternative == Alternative::less && difference > 0) return;
    if (std::fabs(difference) > result.value) {
        result.value = std::fabs(difference);
        result.location = x;
        result.sign = difference > 0 ? 1 : -1;
        result.level = level;
    }
}

}  // namespace bandcore::detail

#endif
