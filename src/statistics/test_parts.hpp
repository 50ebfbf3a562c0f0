#ifndef BANDCORE_STATISTICS_TEST_PARTS_HPP
#define BANDCORE_STATISTICS_TEST_PARTS_HPP

#include <cstddef>
#include <functional>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/test_result.hpp>

// The pieces every one-sample test is made of, whatever its statistic: the one check of the
// sample, the result before its p-value, and the rule that sets the p-value and its underflow.

namespace bandcore::detail {

// The one check of a test's sample, made once per call before anything reads it: not empty,
// at most max_ks_n values, every value finite (require_finite_sample's message).
void check_test_sample(const std::vector<double>& sample);

// The sample as the statistic measures it, after check_test_sample: the values near an atom
// moved onto them, with the diagnostics.
CheckedSample measure_sample(const std::vector<double>& checked_sample, const Distribution& F);

// A result with what the sample tells before any statistic: n, alternative, diagnostics and
// warnings (the diagnostics' sentences, then F's notes).
TestResult result_before_statistic(const CheckedSample& sample, const Distribution& F, Alternative alternative);

// The measured values that lie on an atom kept with F(x-) = F(x) (its probability below the
// spacing of the doubles near F), or on one beyond the listed atoms (below the tail cut).
std::size_t values_on_unresolved_atoms(const std::vector<double>& measured_values, const Distribution& F);

// The p-value and the one underflow rule. The sample attains its own statistic, so its
// p-value is positive: a 0 is a value below the smallest normal double (underflow), unless
// the statistic is infinite (a sample impossible under F) or the sample holds a value on an
// atom whose probability F cannot resolve (F(x-) = F(x) in double): the sample then has
// probability 0 under F in double, which a warning says.
// The count is asked for only then (it reads the whole sample).
void set_test_pvalue(TestResult& result, double pvalue, const std::function<std::size_t()>& on_unresolved_atoms);

}  // namespace bandcore::detail

#endif
