// The registry of the one-sample statistics: their names as every interface takes them, and
// what the library offers for each.

#include <bandcore/statistic_registry.hpp>

#include <algorithm>
#include <string>

#include <bandcore/errors.hpp>

namespace bandcore {
namespace {
StatisticEntry entry(std::string name, std::string title, std::string local_value, std::string description,
                     std::string default_range, std::optional<SupStatistic> sup) {
    StatisticEntry e;
    e.name = std::move(name);
    e.title = std::move(title);
    e.local_value = std::move(local_value);
    e.description = std::move(description);
    e.default_range = std::move(default_range);
    e.sup = sup;
    return e;
}

std::vector<StatisticEntry> make_entries() {
    return {
        entry("ks", "Kolmogorov-Smirnov", "F_n - F", "the largest distance |F_n - F|", "0 .. 1", std::nullopt),
        entry("hc", "higher criticism", "sqrt(n) (F_n - F) / sqrt(F (1 - F))", "the standardised distance",
              "1/n .. 1/2 one-sided, 1/n .. 1 - 1/n two-sided", SupStatistic::higher_criticism),
        entry("bj", "Berk-Jones", "K(F_n, F)", "the binomial likelihood ratio", "0 .. 1", SupStatistic::berk_jones),
        entry("rbj", "reversed Berk-Jones", "K(F, F_n)", "the likelihood ratio with its arguments swapped", "0 .. 1",
              SupStatistic::reversed_berk_jones),
        entry("renyi", "Renyi", "(F_n - F) / F", "the relative distance in the lower tail", "1/n .. 1",
              SupStatistic::renyi),
        entry("renyi-upper", "Renyi upper-tail", "(F_n - F) / (1 - F)", "the relative distance in the upper tail",
              "0 .. 1 - 1/n", SupStatistic::renyi_upper),
        entry("ell", "equal local levels", "-log P(B >= n F_n), B ~ Bin(n, F)",
              "the binomial tail of n F_n, doubled two-sided", "0 .. 1", SupStatistic::equal_local_levels),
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

const char* to_string(SupStatistic statistic) {
    for (const StatisticEntry& e : statistic_entries()) {
        if (e.sup == statistic) return e.name.c_str();
    }
    return "bj";  // every sup statistic has its entry (the registry's test checks it)
}

}  // namespace bandcore
