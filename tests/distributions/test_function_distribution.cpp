// A distribution function given as code: the jump rule at the sample's values, and the step
// function on the whole numbers that a jumping function is.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>

#include <bandcore/distribution.hpp>
#include <bandcore/function_distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/missing_values.hpp>

namespace {
using bandcore::DistributionFunction;

DistributionFunction elementwise(double (*f)(double)) {
    return [f](const std::vector<double>& points) {
        std::vector<double> out;
        for (const double x : points) out.push_back(f(x));
        return out;
    };
}

// The Poisson(4) distribution function by its series, from its definition (its sum stays an
// ulp or two short of 1 far in the tail, as a user's function may).
double poisson4(double x) {
    if (x < 0) return 0;
    double term = std::exp(-4.0), sum = 0;
    for (int k = 0; k <= std::floor(x) && k < 200; ++k) {
        sum += term;
        term *= 4.0 / (k + 1);
    }
    return std::min(sum, 1.0);
}
// As R's ppois takes its argument: floor(q + 1e-7), a jump 1e-7 before each whole number.
double poisson4_fuzzed(double x) { return poisson4(std::floor(x + 1e-7)); }
double poisson4_at_halves(double x) { return poisson4(x - 0.5); }
double poisson4_rounded(double x) { return poisson4(std::round(x)); }
double normal01(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
double steep_normal(double x) { return 0.5 * std::erfc(-(x - 1) / (1e-6 * std::sqrt(2.0))); }
double uniform01(double x) { return std::clamp(x, 0.0, 1.0); }
}  // namespace

TEST(FunctionDistribution, JumpRulePerKindOfFunction) {
    const std::vector<double> counts = {0, 1, 2, 3, 3, 4, 5, 7, 9};
    struct Case {
        const char* name;
        double (*F)(double);
        std::vector<double> sample;
        std::size_t jumps;
    };
    const Case cases[] = {
        {"a step function on the whole numbers", poisson4, counts, 8},
        {"R's fuzzed step function", poisson4_fuzzed, counts, 8},
        {"jumps at the halves", poisson4_at_halves, {0.5, 1.5, 3.5}, 3},
        {"a continuous F", normal01, {-1.2, 0, 0.3, 2}, 0},
        {"a steep continuous F (density 4e5)", steep_normal, {1 - 1e-6, 1, 1 + 2e-7}, 0},
        {"a continuous F at its support's ends", uniform01, {0, 5e-7, 0.5, 1}, 0},
        // Its jumps lie at k + 1/2, between the values: the rule sees none (the ties warn).
        {"jumps between the values", poisson4_rounded, counts, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bandcore::find_function_jumps(c.sample, elementwise(c.F)).count, c.jumps) << c.name;
    }
}

TEST(FunctionDistribution, AJumpingFunctionIsTheStepFunctionItIs) {
    const std::vector<double> sample = {0, 1, 2, 3, 3, 4, 5, 7, 9, 12};
    const bandcore::Distribution family = bandcore::Distribution::parse("poisson:4");
    const bandcore::KsTestResult truth = bandcore::ks_test(sample, family);
    for (double (*F)(double) : {poisson4, poisson4_fuzzed}) {
        const std::optional<bandcore::Distribution> G =
            bandcore::discrete_distribution_from_function(sample, elementwise(F), "pass it as poisson:4");
        ASSERT_TRUE(G.has_value());
        EXPECT_TRUE(G->is_discrete());
        const bandcore::KsTestResult test = bandcore::ks_test(sample, *G);
        EXPECT_NEAR(test.statistic, truth.statistic, 1e-15);
        EXPECT_NEAR(test.pvalue, truth.pvalue, 1e-12 * truth.pvalue);
        EXPECT_TRUE(test.warnings.empty());
    }
    EXPECT_FALSE(bandcore::discrete_distribution_from_function({-1.2, 0.3}, elementwise(normal01), "").has_value());
}

TEST(FunctionDistribution, AJumpingFunctionThatIsNoStepFunctionIsRefused) {
    const auto message = [](const std::vector<double>& sample, double (*F)(double)) {
        try {
            bandcore::discrete_distribution_from_function(sample, elementwise(F), "HOW");
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    EXPECT_EQ(message({0.5, 1.5, 3.5}, poisson4_at_halves),
              "the distribution function jumps at 3 of the sample's values (by 0.195367 at 3.5), so it is not "
              "continuous, and it jumps off the whole numbers: its other jumps cannot be found from its values; HOW");
    // Mixed: a jump at 0 and a continuous part above it.
    const auto mixed = [](double x) { return x < 0 ? 0.0 : 0.5 + 0.5 * (1 - std::exp(-x)); };
    static double (*mixed_F)(double) = +mixed;
    EXPECT_NE(message({0, 0.7, 2}, mixed_F).find("it is not constant between the whole numbers 0 and 1"),
              std::string::npos);
}

TEST(MissingValues, OnePolicyForEveryInterface) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    using bandcore::NanPolicy;
    const bandcore::PolicySample omitted = bandcore::apply_nan_policy({0.1, nan, 0.3, nan}, NanPolicy::omit);
    EXPECT_EQ(omitted.values, (std::vector<double>{0.1, 0.3}));
    EXPECT_EQ(omitted.dropped, 2u);
    EXPECT_EQ(omitted.notice, "2 missing values (NaN or NA) dropped");
    const bandcore::PolicySample propagated = bandcore::apply_nan_policy({0.1, nan}, NanPolicy::propagate);
    EXPECT_TRUE(propagated.propagate_nan);
    EXPECT_EQ(propagated.values.size(), 2u);
    EXPECT_TRUE(bandcore::apply_nan_policy({0.1, 0.2}, NanPolicy::raise).notice.empty());
    EXPECT_THROW(bandcore::apply_nan_policy({0.1, nan}, NanPolicy::raise), std::invalid_argument);
    for (const NanPolicy policy : {NanPolicy::omit, NanPolicy::raise, NanPolicy::propagate}) {
        EXPECT_THROW(bandcore::apply_nan_policy({0.1, -inf}, policy), std::invalid_argument);
        EXPECT_EQ(bandcore::parse_nan_policy(bandcore::to_string(policy)), policy);
    }
    EXPECT_THROW(bandcore::parse_nan_policy("drop"), std::invalid_argument);
}
