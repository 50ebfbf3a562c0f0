#ifndef BANDCORE_BATCH_HPP
#define BANDCORE_BATCH_HPP

#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

// Many independent Kolmogorov-Smirnov probabilities over a pool of std::threads. Each entry is
// computed exactly as the single call computes it (the same engine, the same certification),
// so the results do not depend on the number of workers. The engine behind the KS functions
// sums directly and uses no FFT library, so the calls share no mutable state.
//
// workers = 0 uses every hardware thread (std::thread::hardware_concurrency()); more workers
// than entries are not started. If an entry throws, the first exception (in input order) is
// rethrown after every worker has finished.

namespace bandcore {

// Entry i: ks_sf(n, d[i], F).
std::vector<double> ks_sf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers = 0);

// Entry i: ks_cdf(n, d[i], F).
std::vector<double> ks_cdf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers = 0);

// Entry i: ks_test(samples[i], F).
std::vector<KsTestResult> ks_test_batch(const std::vector<std::vector<double>>& samples, const Distribution& F,
                                        int workers = 0);

}  // namespace bandcore

#endif
