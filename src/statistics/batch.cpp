#include <bandcore/batch.hpp>

#include <cmath>
#include <cstddef>
#include <exception>
#include <map>
#include <utility>

#include "runtime/parallel_for.hpp"
#include "statistics/sup_test_parts.hpp"
#include "statistics/test_parts.hpp"

namespace bandcore {

std::vector<double> ks_sf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers,
                                Alternative alternative) {
    std::vector<double> result(d.size());
    detail::parallel_for(d.size(), workers, [&](std::size_t i) { result[i] = ks_sf(n, d[i], F, alternative); });
    return result;
}

std::vector<double> ks_cdf_batch(int n, const std::vector<double>& d, const Distribution& F, int workers,
                                 Alternative alternative) {
    std::vector<double> result(d.size());
    detail::parallel_for(d.size(), workers, [&](std::size_t i) { result[i] = ks_cdf(n, d[i], F, alternative); });
    return result;
}

std::vector<KsTestResult> ks_test_batch(const std::vector<std::vector<double>>& samples, const Distribution& F,
                                        int workers, Alternative alternative) {
    std::vector<KsTestResult> result(samples.size());
    detail::parallel_for(samples.size(), workers,
                         [&](std::size_t i) { result[i] = ks_test(samples[i], F, alternative); });
    return result;
}

std::vector<FitDiagnostics> continuous_support_diagnostics_batch(const std::vector<std::vector<double>>& samples,
                                                                 double low, double high, int workers) {
    std::vector<FitDiagnostics> result(samples.size());
    detail::parallel_for(samples.size(), workers,
                         [&](std::size_t i) { result[i] = continuous_support_diagnostics(samples[i], low, high); });
    return result;
}

namespace {
// (n, t) pairs ordered by n, then t, with every NaN t equal to another and above the numbers.
struct SizeAndValueOrder {
    bool operator()(const std::pair<int, double>& a, const std::pair<int, double>& b) const {
        if (a.first != b.first) return a.first < b.first;
        if (std::isnan(a.second) || std::isnan(b.second)) return !std::isnan(a.second) && std::isnan(b.second);
        return a.second < b.second;
    }
};

// The distinct (n, t) among `values` in the order of their first appearance, and for each
// entry the index of its pair in that list: equal inputs, and only they, share a computation.
struct DistinctValues {
    std::vector<std::pair<int, double>> keys;
    std::vector<std::size_t> key_of;
};

DistinctValues distinct_values(const std::vector<std::pair<int, double>>& values) {
    DistinctValues out;
    std::map<std::pair<int, double>, std::size_t, SizeAndValueOrder> index;
    out.key_of.reserve(values.size());
    for (const std::pair<int, double>& value : values) {
        const auto [at, inserted] = index.try_emplace(value, out.keys.size());
        if (inserted) out.keys.push_back(value);
        out.key_of.push_back(at->second);
    }
    return out;
}

// body(i) for every i over the pool, each failure kept in errors[i] rather than stopping the
// others (the caller rethrows the one of the first entry in input order).
template <typename Body>
void run_keeping_errors(std::size_t count, int workers, std::vector<std::exception_ptr>& errors, const Body& body) {
    detail::parallel_for(count, workers, [&](std::size_t i) {
        try {
            body(i);
        } catch (...) {
            errors[i] = std::current_exception();
        }
    });
}
}  // namespace

std::vector<SupTestResult> sup_test_batch(const std::vector<std::vector<double>>& samples, const Distribution& F,
                                          SupStatistic statistic, int workers, Alternative alternative,
                                          std::optional<SupRange> range) {
    const SupBandStatistic band_statistic(statistic, alternative, range);
    std::vector<SupTestResult> result(samples.size());
    // First every sample's statistic, then one engine run for each distinct (n, statistic).
    std::vector<std::exception_ptr> sample_errors(samples.size());
    run_keeping_errors(samples.size(), workers, sample_errors, [&](std::size_t i) {
        detail::check_test_sample(samples[i]);
        result[i] = detail::sup_test_observed(samples[i], F, band_statistic);
    });
    // Only the samples before the first that failed can decide which error is thrown.
    std::vector<std::pair<int, double>> values;
    std::vector<std::size_t> measured;
    for (std::size_t i = 0; i < samples.size() && !sample_errors[i]; ++i) {
        values.emplace_back(result[i].n, result[i].statistic);
        measured.push_back(i);
    }
    const DistinctValues distinct = distinct_values(values);
    std::vector<double> pvalue(distinct.keys.size());
    std::vector<std::exception_ptr> key_errors(distinct.keys.size());
    run_keeping_errors(distinct.keys.size(), workers, key_errors, [&](std::size_t k) {
        pvalue[k] = band_statistic_sf(band_statistic, distinct.keys[k].first, distinct.keys[k].second, F);
    });
    // The first failing entry in input order, as for the other batches.
    for (std::size_t j = 0; j < measured.size(); ++j) {
        const std::size_t key = distinct.key_of[j];
        if (key_errors[key]) {
            sample_errors[measured[j]] = key_errors[key];
        } else {
            detail::set_sup_pvalue(result[measured[j]], pvalue[key], samples[measured[j]], F);
        }
    }
    for (const std::exception_ptr& error : sample_errors) {
        if (error) std::rethrow_exception(error);
    }
    return result;
}

std::vector<double> sup_sf_batch(int n, const std::vector<double>& t, const Distribution& F,
                                 const SupBandStatistic& statistic, int workers) {
    const SupDistribution law(n, statistic, F);
    std::vector<std::pair<int, double>> values;
    values.reserve(t.size());
    for (double v : t) values.emplace_back(n, v);
    const DistinctValues distinct = distinct_values(values);
    std::vector<double> unique(distinct.keys.size());
    detail::parallel_for(distinct.keys.size(), workers,
                         [&](std::size_t k) { unique[k] = sf(law, distinct.keys[k].second); });
    std::vector<double> result(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) result[i] = unique[distinct.key_of[i]];
    return result;
}

}  // namespace bandcore
