// The registry of the statistics against the parser every interface uses, and the one result
// type's underflow rule for every statistic.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/statistic_registry.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/test_result.hpp>

namespace {
using bandcore::StatisticEntry;
using bandcore::SupStatistic;

const std::vector<SupStatistic> every_sup_statistic = {
    SupStatistic::higher_criticism,    SupStatistic::berk_jones,
    SupStatistic::reversed_berk_jones, SupStatistic::renyi,
    SupStatistic::renyi_upper,         SupStatistic::equal_local_levels};

TEST(StatisticRegistry, NamesAreWhatTheParserTakes) {
    std::set<std::string> names;
    std::set<SupStatistic> covered;
    for (const StatisticEntry& e : bandcore::statistic_entries()) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name << " twice";
        EXPECT_EQ(bandcore::find_statistic(e.name), &e);
        EXPECT_FALSE(e.title.empty() || e.description.empty() || e.default_range.empty()) << e.name;
        EXPECT_EQ(e.sides, (std::vector<std::string>{"two-sided", "greater", "less"})) << e.name;
        if (!e.sup) {
            // ks is the KS test's, not a sup statistic of parse_sup_statistic.
            EXPECT_EQ(e.name, "ks");
            EXPECT_THROW(bandcore::parse_sup_statistic(e.name), std::invalid_argument);
            continue;
        }
        EXPECT_EQ(bandcore::parse_sup_statistic(e.name), *e.sup) << e.name;
        EXPECT_EQ(bandcore::to_string(*e.sup), e.name);
        covered.insert(*e.sup);
    }
    EXPECT_EQ(bandcore::statistic_entries().front().name, "ks");
    EXPECT_EQ(covered, std::set<SupStatistic>(every_sup_statistic.begin(), every_sup_statistic.end()));
    EXPECT_EQ(bandcore::find_statistic("bk"), nullptr);
    try {
        bandcore::parse_sup_statistic("bk");
        ADD_FAILURE() << "bk parsed";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "unknown statistic 'bk' (expected hc, bj, rbj, renyi, renyi-upper or ell)");
    }
    // One help line and one line of description per statistic.
    const std::string help = bandcore::statistics_help(2);
    EXPECT_EQ(static_cast<std::size_t>(std::count(help.begin(), help.end(), '\n')),
              2 * bandcore::statistic_entries().size());
}

// 400 uniforms all below 4e-4 (above 1 - 4e-4 for renyi-upper, whose weight 1 / (1 - F) sees
// the upper tail): every statistic's p-value is of order (4e-4)^400 = 1e-1359, below the
// smallest normal double; each test reports 0 with the underflow flag.
TEST(TestResult, EveryStatisticFlagsAnUnderflowAlike) {
    const bandcore::Distribution F = bandcore::Distribution::parse("uniform:0,1");
    std::vector<double> low, high;
    for (int i = 1; i <= 400; ++i) {
        low.push_back(1e-6 * i);
        high.push_back(1 - 1e-6 * i);
    }
    std::vector<bandcore::TestResult> results = {bandcore::ks_test(low, F)};
    for (const SupStatistic s : every_sup_statistic) {
        results.push_back(bandcore::sup_test(s == SupStatistic::renyi_upper ? high : low, F, s));
    }
    for (const bandcore::TestResult& r : results) {
        EXPECT_TRUE(std::isfinite(r.statistic));
        EXPECT_EQ(r.pvalue, 0.0) << r.statistic;
        EXPECT_TRUE(r.underflow) << r.statistic;
        EXPECT_TRUE(r.warnings.empty());
    }
    EXPECT_STREQ(bandcore::underflow_sentence(),
                 "the p-value is below the smallest normal double (2.2e-308) and is reported as 0");
}

// An F given by its values alone, level across an atom (F(x-) = F(x) = 1 at 1 + 1e-10): a
// sample on that atom has probability 0 in double, so its p-value 0 is no underflow and a
// warning says why; a sample impossible under F (an infinite statistic) is no underflow either.
TEST(TestResult, ZeroOfAnUnresolvedAtomOrAnImpossibleSampleIsNoUnderflow) {
    const bandcore::Distribution level = bandcore::Distribution::step_function({1, 1 + 1e-10}, {1, 1});
    const std::vector<double> sample = {1, 1 + 1e-10};
    const bandcore::TestResult ks = bandcore::ks_test(sample, level);
    EXPECT_EQ(ks.pvalue, 0.0);
    EXPECT_FALSE(ks.underflow);
    ASSERT_EQ(ks.warnings.size(), 1U);
    EXPECT_EQ(ks.warnings[0].rfind("1 value lies on an atom whose probability F cannot resolve", 0), 0U);
    EXPECT_EQ(ks.level, 1.0);  // F_n = 1/2 below F(1) = 1
    // Berk-Jones: F_n = 1/2 where F = 1, K(1/2, 1) = infinity.
    const bandcore::SupTestResult bj = bandcore::sup_test(sample, level, SupStatistic::berk_jones);
    EXPECT_TRUE(std::isinf(bj.statistic));
    EXPECT_EQ(bj.pvalue, 0.0);
    EXPECT_FALSE(bj.underflow);
}
}  // namespace
