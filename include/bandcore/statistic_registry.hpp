#ifndef BANDCORE_STATISTIC_REGISTRY_HPP
#define BANDCORE_STATISTIC_REGISTRY_HPP

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <bandcore/sup_statistics.hpp>
#include <bandcore/test_result.hpp>

namespace bandcore {

// A one-sample statistic that the library tests with its exact law, as the programs and the
// bindings name it ("--statistic bj", statistic="bj"). The list is the library's one registry
// of statistics, as families() is of distributions: parse_sup_statistic, the help texts of
// bandprob and the bindings' lists all read it.
struct StatisticEntry {
    std::string name;         // "bj"
    std::string title;        // "Berk-Jones"
    std::string local_value;  // the upper side's local value: "K(F_n, F)"
    std::string description;  // a phrase for help texts
    // The alternatives it takes, as to_string(Alternative) names them.
    std::vector<std::string> sides = {"two-sided", "greater", "less"};
    std::string default_range;  // the range over F it runs over for n samples: "1/n .. 1"
    // That range for n samples and a side (default_sup_range reads it).
    std::function<SupRange(Alternative alternative, int n)> default_range_for;
    // The scale of T under the null hypothesis for n samples, where the search for a quantile
    // of its law starts.
    std::function<double(int n)> typical_value;
    bool has_law = true;              // a law type (sf, cdf, isf): KsDistribution, SupDistribution
    bool has_power = true;            // the exact power against another G: ks_power, sup_power
    bool has_batch = true;            // a batch of tests on the pool: ks_test_batch, sup_test_batch
    std::optional<SupStatistic> sup;  // the sup statistic (none for ks)
};

// Every statistic, ks first, in the order of the help texts.
const std::vector<StatisticEntry>& statistic_entries();

// The entry of that name, or nullptr.
const StatisticEntry* find_statistic(const std::string& name);

// The sup statistics' names for messages and help texts: "hc, bj, rbj, renyi, renyi-upper or ell".
std::string sup_statistic_names();

// The statistics as a help text: two lines per statistic, the first starting with `indent`
// spaces: "  bj           Berk-Jones: sup K(F_n, F)", then its description and default range.
std::string statistics_help(int indent = 2);

}  // namespace bandcore

#endif
