#ifndef BANDCORE_BATCH_HPP
#define BANDCORE_BATCH_HPP

#include <optional>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>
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
std::vector<double> ks_sf_batch(int n, const std::vector<double>& d, const Distribution& F,
                                int workers = default_workers, Alternative alternative = Alternative::two_sided);

// Entry i: ks_cdf(n, d[i], F, alternative).
std::vector<double> ks_cdf_batch(int n, const std::vector<double>& d, const Distribution& F,
                                 int workers = default_workers, Alternative alternative = Alternative::two_sided);

// Entry i: ks_test(samples[i], F, alternative).
std::vector<KsTestResult> ks_test_batch(const std::vector<std::vector<double>>& samples, const Distribution& F,
                                        int workers = default_workers,
                                        Alternative alternative = Alternative::two_sided);

// Entry i: continuous_support_diagnostics(samples[i], low, high).
std::vector<FitDiagnostics> continuous_support_diagnostics_batch(const std::vector<std::vector<double>>& samples,
                                                                 double low, double high,
                                                                 int workers = default_workers);

// Entry i: sup_test(samples[i], F, statistic, alternative, range). Samples of one size whose
// statistics are equal (to the last bit: common for a discrete F) share one band and one run
// of the engine; the distinct ones are spread over the workers, and a single one takes them
// all for its own sums.
std::vector<SupTestResult> sup_test_batch(const std::vector<std::vector<double>>& samples, const Distribution& F,
                                          SupStatistic statistic, int workers = default_workers,
                                          Alternative alternative = Alternative::two_sided,
                                          std::optional<SupRange> range = std::nullopt);

// Entry i: sf(SupDistribution(n, statistic, F), t[i]), equal values computed once.
std::vector<double> sup_sf_batch(int n, const std::vector<double>& t, const Distribution& F,
                                 const SupBandStatistic& statistic, int workers = default_workers);

}  // namespace bandcore

#endif
