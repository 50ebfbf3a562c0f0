// The registry of the one-sample statistics: their names as every interface takes them, and
// what the library offers for each.

#include <bandcore/statistic_registry.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include <bandcore/errors.hpp>

#include "statistics/ks_checks.hpp"

namespace bandcore {
namespace {
// 1/n, the ranges' step (1 for no sample, whose range is never used).
double step_of(int n) { return n > 0 ? 1.0 / n : 1.0; }

SupRange full_range(Alternative /*alternative*/, int /*n*/) { return {0, 1}; }

// The scale of the statistics under the null hypothesis: higher criticism is of order
// sqrt(2 log log n), n times Berk-Jones of order log log n, the ratio statistics of order
// 1/sqrt(n), the ell statistic of order log log n.
double scale_of_order_one(int /*n*/) { return 3; }
double scale_over_n(int n) { return 3.0 / n; }
double scale_over_root_n(int n) { return 3 / std::sqrt(static_cast<double>(n)); }

StatisticEntry entry(std::string name, std::string title, std::string local_value, std::string description,
                     std::string default_range, std::optional<SupStatistic> sup,
                     std::function<SupRange(Alternative, int)> default_range_for,
                     std::function<double(int)> typical_value) {
    StatisticEntry e;
    e.name = std::move(name);
    e.title = std::move(title);
    e.local_value = std::move(local_value);
    e.description = std::move(description);
    e.default_range = std::move(default_range);
    e.sup = sup;
    e.default_range_for = std::move(default_range_for);
    e.typical_value = std::move(typical_value);
    return e;
}

std::vector<StatisticEntry> make_entries() {
    // The KS law starts its search from Kolmogorov's limit (ks_distribution.cpp), not from here.
    return {
        entry("ks", "Kolmogorov-Smirnov", "F_n - F", "the largest distance |F_n - F|", "0 .. 1", std::nullopt,
              full_range, scale_over_root_n),
        entry(
            "hc", "higher criticism", "sqrt(n) (F_n - F) / sqrt(F (1 - F))", "the standardised distance",
            "1/n .. 1/2 one-sided, 1/n .. 1 - 1/n two-sided", SupStatistic::higher_criticism,
            [](Alternative alternative, int n) {
                const double step = step_of(n);
                return alternative == Alternative::two_sided ? SupRange{step, 1 - step} : SupRange{step, 0.5};
            },
            scale_of_order_one),
        entry("bj", "Berk-Jones", "K(F_n, F)", "the binomial likelihood ratio", "0 .. 1", SupStatistic::berk_jones,
              full_range, scale_over_n),
        entry("rbj", "reversed Berk-Jones", "K(F, F_n)", "the likelihood ratio with its arguments swapped", "0 .. 1",
              SupStatistic::reversed_berk_jones, full_range, scale_over_n),
        entry(
            "renyi", "Renyi", "(F_n - F) / F", "the relative distance in the lower tail", "1/n .. 1",
            SupStatistic::renyi,
            [](Alternative, int n) {
                return SupRange{step_of(n), 1};
            },
            scale_over_root_n),
        entry(
            "renyi-upper", "Renyi upper-tail", "(F_n - F) / (1 - F)", "the relative distance in the upper tail",
            "0 .. 1 - 1/n", SupStatistic::renyi_upper,
            [](Alternative, int n) {
                return SupRange{0, 1 - step_of(n)};
            },
            scale_over_root_n),
        entry("ell", "equal local levels", "-log P(B >= n F_n), B ~ Bin(n, F)",
              "the binomial tail of n F_n, doubled two-sided", "0 .. 1", SupStatistic::equal_local_levels, full_range,
              scale_of_order_one),
    };
}

}  // namespace

std::string sup_statistic_names() {
    std::vector<std::string> names;
    for (const StatisticEntry& e : statistic_entries()) {
        if (e.sup) names.push_back(e.name);
    }
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    }
    return text;
}

const std::vector<StatisticEntry>& statistic_entries() {
    static const std::vector<StatisticEntry> entries = make_entries();
    return entries;
}

const StatisticEntry* find_statistic(const std::string& name) {
    const auto& entries = statistic_entries();
    const auto at =
        std::find_if(entries.begin(), entries.end(), [&](const StatisticEntry& e) { return e.name == name; });
    return at == entries.end() ? nullptr : &*at;
}

std::string statistics_help(int indent) {
    std::size_t width = 0;
    for (const StatisticEntry& e : statistic_entries()) width = std::max(width, e.name.size());
    const std::string margin(static_cast<std::size_t>(std::max(indent, 0)), ' ');
    const std::string below(margin.size() + width + 2, ' ');
    std::string text;
    for (const StatisticEntry& e : statistic_entries()) {
        text += margin + e.name + std::string(width + 2 - e.name.size(), ' ') + e.title + ": sup " + e.local_value +
                "\n" + below + e.description + "; default range " + e.default_range + "\n";
    }
    return text;
}

SupStatistic parse_sup_statistic(const std::string& text) {
    const StatisticEntry* entry = find_statistic(text);
    if (entry && entry->sup) return *entry->sup;
    throw input_error("unknown statistic '" + text + "' (expected " + sup_statistic_names() + ")");
}

SupRange default_sup_range(SupStatistic statistic, Alternative alternative, int n) {
    detail::check_ks_sample_size(n);
    return find_statistic(to_string(statistic))->default_range_for(alternative, n);
}

const char* to_string(SupStatistic statistic) {
    for (const StatisticEntry& e : statistic_entries()) {
        if (e.sup == statistic) return e.name.c_str();
    }
    // Every sup statistic has its entry (the registry's test checks it): a missing one is a
    // fault of the library, not of its input.
    throw std::logic_error("the sup statistic " + std::to_string(static_cast<int>(statistic)) +
                           " has no entry in the registry");
}

}  // namespace bandcore
