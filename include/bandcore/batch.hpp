#ifndef BANDCORE_BATCH_HPP
#define BANDCORE_BATCH_HPP

#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/workers.hpp>

// Many independent Kolmogorov-Smirnov probabilities over a pool of std::threads. Each entry is
// computed exactly as the single call computes it (the same engine, the same certification),
// so the results do not depend on the number of workers. The engine behind the KS functions
// sums directly and uses no FFT library, so the calls share no mutable state.
//
// workers as everywhere in the library (<bandcore/workers.hpp>): a count, or 0 or a negative
// number for every CPU the process may use; more workers than entries are not started. If
// entries throw, the exception of the first of them (in input order) is rethrown after every
// worker has stopped.

namespace bandcore {

// Entry i: ks_sf(n, d[i], F, alternative).
std::vector<double> ks_sf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers = 0,
                                Alternative alternative = Alternative::two_sided);

// Entry i: ks_cdf(n, d[i], F, alternative).
std::vector<double> ks_cdf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers = 0,
                                 Alternative alternative = Alternative::two_sided);

// Entry i: ks_test(samples[i], F, alternative).
std::vector<KsTestResult> ks_test_batch(const std::vector<std::vector<double>>& samples, const Distribution& F,
                                        int workers = 0, Alternative alternative = Alternative::two_sided);

// Entry i: continuous_support_diagnostics(samples[i], low, high).
std::vector<FitDiagnostics> continuous_support_diagnostics_batch(const std::vector<std::vector<double>>& samples,
                                                                 double low, double high, int workers = 0);

}  // namespace bandcore

#endif
