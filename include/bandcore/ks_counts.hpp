#ifndef BANDCORE_KS_COUNTS_HPP
#define BANDCORE_KS_COUNTS_HPP

#include <cstdint>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

// The one-sample KS test of data summarised as value counts (pandas' value_counts, SQL's
// GROUP BY): values[i] occurs counts[i] times. The same result, to the last bit, as ks_test of
// the expanded sample; the sample size, the sum of the counts, may exceed max_ks_n (up to
// max_discrete_ks_n) for a purely discrete F, whose law the windowed engine computes in the
// band's width of memory.

namespace bandcore {

// values finite (in any order, repeats allowed: their counts add), counts >= 0 with a positive
// sum; the lists of one length. Bad input throws input_error.
KsTestResult ks_test_counts(const std::vector<double>& values, const std::vector<std::int64_t>& counts,
                            const Distribution& F, Alternative alternative = Alternative::two_sided);

}  // namespace bandcore

#endif
