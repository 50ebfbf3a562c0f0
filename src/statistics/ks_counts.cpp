// The one-sample test of value counts.

#include <bandcore/ks_counts.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <bandcore/errors.hpp>
#include <bandcore/fit_diagnostics.hpp>

#include "statistics/ks_test_parts.hpp"
#include "statistics/test_parts.hpp"

namespace bandcore {
namespace {
// The sample size of the counts, checked: a purely discrete F allows max_discrete_ks_n.
long long checked_total(const std::vector<double>& values, const std::vector<std::int64_t>& counts,
                        const Distribution& F) {
    if (values.size() != counts.size()) {
        throw input_error("the counts have " + std::to_string(counts.size()) + " entries but the values " +
                          std::to_string(values.size()));
    }
    require_finite_sample(values);
    const long long most = F.is_discrete() ? max_discrete_ks_n : max_ks_n;
    long long total = 0;
    for (const std::int64_t c : counts) {
        if (c < 0) throw input_error("a count is negative");
        total += c;
        if (total > most) {
            throw input_error("the counts add up to more than " + std::to_string(most) +
                              (F.is_discrete()
                                   ? " values"
                                   : " values (above " + std::to_string(max_ks_n) + " only for a purely discrete F)"));
        }
    }
    if (total == 0) throw input_error("the sample is empty");
    return total;
}

// The statistic of the counted sample, as ks_statistic computes it on the expanded sample:
// the same fractions below/n and upto/n of whole numbers at each distinct value.
KsStatistic counted_statistic(std::vector<std::pair<double, long long>> counted, const Distribution& F,
                              Alternative alternative, long long n) {
    std::sort(counted.begin(), counted.end());
    const double N = static_cast<double>(n);
    KsStatistic result;
    const auto consider = [&](double fraction, double level, double x) {
        detail::consider_difference(result, alternative, fraction - level, x, level);
    };
    long long below = 0;
    std::size_t i = 0;
    while (i < counted.size()) {
        const double x = counted[i].first;
        long long upto = below;
        while (i < counted.size() && counted[i].first == x) upto += counted[i++].second;
        if (upto == below) continue;  // a value counted 0 times is not in the sample
        consider(static_cast<double>(below) / N, F.left_limit(x), x);
        consider(static_cast<double>(upto) / N, F.cdf(x), x);
        below = upto;
    }
    return result;
}
}  // namespace

KsTestResult ks_test_counts(const std::vector<double>& values, const std::vector<std::int64_t>& counts,
                            const Distribution& F, Alternative alternative) {
    const long long n = checked_total(values, counts, F);
    if (n <= max_ks_n) {
        // Where the expanded sample fits, it is the test: its diagnostics and warnings too (its
        // values are checked above, its size is 1 .. max_ks_n).
        std::vector<double> sample;
        sample.reserve(static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < values.size(); ++i) sample.insert(sample.end(), counts[i], values[i]);
        return detail::ks_test_of_checked(sample, F, alternative);
    }
    // Above: each distinct value checked once, its findings counted as often as it occurs.
    KsTestResult result;
    result.alternative = alternative;
    result.n = static_cast<int>(n);
    std::vector<std::pair<double, long long>> counted;
    FitDiagnostics& d = result.diagnostics;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (counts[i] == 0) continue;
        const CheckedSample one = detail::measure_sample({values[i]}, F);
        const auto c = static_cast<std::size_t>(counts[i]);
        d.moved_to_atoms += one.diagnostics.moved_to_atoms * c;
        d.largest_move = std::max(d.largest_move, one.diagnostics.largest_move);
        d.off_atoms += one.diagnostics.off_atoms * c;
        d.largest_off_atom_distance = std::max(d.largest_off_atom_distance, one.diagnostics.largest_off_atom_distance);
        d.outside_support += one.diagnostics.outside_support * c;
        counted.emplace_back(one.values[0], counts[i]);
    }
    result.warnings = d.warnings();
    result.warnings.insert(result.warnings.end(), F.notes().begin(), F.notes().end());
    const KsStatistic statistic = counted_statistic(counted, F, alternative, n);
    result.statistic = statistic.value;
    result.location = statistic.location;
    result.level = statistic.level;
    result.sign = statistic.sign;
    detail::set_test_pvalue(result, ks_sf(result.n, result.statistic, F, alternative), [&] {
        std::size_t unresolved = 0;
        for (const auto& [value, count] : counted) {
            unresolved += detail::values_on_unresolved_atoms({value}, F) * static_cast<std::size_t>(count);
        }
        return unresolved;
    });
    return result;
}

}  // namespace bandcore
