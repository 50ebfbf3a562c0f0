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

// Lifts a scalar function to the vector-in, vector-out form the library calls, with results in the
// order of the points. The pointer f is captured by value, so the returned function stays usable
// after this call ends.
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
    // term is P(X = k), from e^-4 = 0.0183 at k = 0; each pass multiplies it by 4 / (k + 1),
    // giving 0.0733 at 1 and 0.1465 at 2.
    double term = std::exp(-4.0), sum = 0;
    // The bound k < 200 ends the loop for a huge or infinite x; the terms are far below an ulp of
    // the sum long before that.
    for (int k = 0; k <= std::floor(x) && k < 200; ++k) {
        sum += term;
        term *= 4.0 / (k + 1);
    }
    return std::min(sum, 1.0);
}
// As R's ppois takes its argument: floor(q + 1e-7), a jump 1e-7 before each whole number.
double poisson4_fuzzed(double x) { return poisson4(std::floor(x + 1e-7)); }
// Steps at 0.5, 1.5, ...: the value at 3.5 is poisson4(3), just below it poisson4(2).
double poisson4_at_halves(double x) { return poisson4(x - 0.5); }
// std::round takes halves away from zero, so the value at 0.5 is already that of 1.
double poisson4_rounded(double x) { return poisson4(std::round(x)); }
double normal01(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
// Standard deviation 1e-6 about 1: F climbs by about 0.04 over a distance of 1e-7 at the median,
// yet has no jump there.
double steep_normal(double x) { return 0.5 * std::erfc(-(x - 1) / (1e-6 * std::sqrt(2.0))); }
double uniform01(double x) { return std::clamp(x, 0.0, 1.0); }
}  // namespace

TEST(FunctionDistribution, JumpRulePerKindOfFunction) {
    // Nine values, eight of them distinct: the repeated 3 must count as one jump, hence the 8
    // expected below.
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

// Both forms of the Poisson(4) function must lead to the test result of the built-in family,
// including the one whose jumps come 1e-7 early.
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
        // The tolerance is relative to the p-value, so a small one is held to as many digits as a
        // large one.
        EXPECT_NEAR(test.pvalue, truth.pvalue, 1e-12 * truth.pvalue);
        // The tie at 3 would warn against a continuous F; at an atom of G it is expected.
        EXPECT_TRUE(test.warnings.empty());
    }
    // A function without jumps at the sample is no error: the result is empty, and the caller can
    // go on treating F as continuous.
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
    // The steps at 0.5, 1.5 and 3.5 are P(X = 0) = 0.0183, P(X = 1) = 0.0733 and P(X = 3) = e^-4 *
    // 4^3 / 3! = 0.195367; the message quotes the last, also the largest.
    EXPECT_EQ(message({0.5, 1.5, 3.5}, poisson4_at_halves),
              "the distribution function jumps at 3 of the sample's values (by 0.195367 at 3.5), so it is not "
              "continuous, and it jumps off the whole numbers: its other jumps cannot be found from its values; HOW");
    // Mixed: a jump at 0 and a continuous part above it.
    const auto mixed = [](double x) { return x < 0 ? 0.0 : 0.5 + 0.5 * (1 - std::exp(-x)); };
    // elementwise takes a plain function pointer, which a lambda converts to only while it
    // captures nothing.
    static double (*mixed_F)(double) = +mixed;
    // F is 0.5 at 0 but already 0.75 at 0.7, so the jump at 0 is not the whole rise before 1.
    EXPECT_NE(message({0, 0.7, 2}, mixed_F).find("it is not constant between the whole numbers 0 and 1"),
              std::string::npos);
}

// A binding's own law on the whole numbers, given by its cdf and upper tail: Poisson(4) from
// Boost.Math's cdf and complement, against the library's own poisson:4 family (the same law
// listed by the same rule: the tests agree); a law on 0 .. 10 keeps its top; bad values refused.
TEST(FunctionDistribution, ALawOnTheWholeNumbersGivenAsCodeIsListedAsTheFamilies) {
    // cdf and upper below hold this object by reference, so it has to outlive each use of them.
    const boost::math::poisson_distribution<double> poisson(4.0);
    const DistributionFunction cdf = [&poisson](const std::vector<double>& k) {
        std::vector<double> out;
        for (const double v : k) out.push_back(boost::math::cdf(poisson, v));
        return out;
    };
    // The complement computes P(X > k) directly; 1 - cdf would lose its digits where the cdf is
    // close to 1.
    const DistributionFunction upper = [&poisson](const std::vector<double>& k) {
        std::vector<double> out;
        for (const double v : k) out.push_back(boost::math::cdf(boost::math::complement(poisson, v)));
        return out;
    };
    // The arguments are the lowest and highest whole number of the law, its median (4 for
    // Poisson(4)), the two tails, and the name that opens error messages.
    const bandcore::Distribution G =
        bandcore::tabulated_whole_number_law(0, bandcore::unbounded_support, 4.0, cdf, upper, "Poisson(4) as code");
    EXPECT_TRUE(G.is_discrete());
    for (const double k : {0.0, 3.0, 4.0, 11.0}) EXPECT_DOUBLE_EQ(G.cdf(k), boost::math::cdf(poisson, k)) << k;
    const std::vector<double> sample = {0, 1, 2, 3, 3, 4, 5, 7, 9, 12, 16};
    for (const auto side :
         {bandcore::Alternative::two_sided, bandcore::Alternative::less, bandcore::Alternative::greater}) {
        const bandcore::KsTestResult truth =
            bandcore::ks_test(sample, bandcore::Distribution::parse("poisson:4"), side);
        const bandcore::KsTestResult test = bandcore::ks_test(sample, G, side);
        EXPECT_EQ(test.statistic, truth.statistic);
        EXPECT_NEAR(test.pvalue, truth.pvalue, 1e-13 * truth.pvalue);
        EXPECT_TRUE(test.warnings.empty());
    }
    // Binomial(10, 1/2) on 0 .. 10: F(10) = 1 and no atom above it.
    const auto binomial = [](const std::vector<double>& k, bool upper_tail) {
        std::vector<double> out;
        for (const double v : k) {
            double below = 0;
            // Stopping at j = 10 keeps 11 - j positive: at j = 11 the gamma function would be
            // taken at its pole 0.
            for (int j = 0; j <= std::min(v, 10.0); ++j)
                below += std::tgamma(11.0) / (std::tgamma(j + 1.0) * std::tgamma(11.0 - j)) / 1024;
            // Rounding in the sum could carry it past 1; the clamps keep both tails within [0, 1].
            out.push_back(upper_tail ? std::max(0.0, 1 - below) : std::min(below, 1.0));
        }
        return out;
    };
    const bandcore::Distribution B = bandcore::tabulated_whole_number_law(
        0, 10, 5.0, [&](const std::vector<double>& k) { return binomial(k, false); },
        [&](const std::vector<double>& k) { return binomial(k, true); }, "Binomial(10, 1/2)");
    ASSERT_EQ(B.jumps().size(), 11u);
    EXPECT_EQ(B.jumps().back().location, 10);
    EXPECT_EQ(B.jumps().back().top, 1);
    // The atoms run upward from 0, so index 5 is the value 5, with probability C(10, 5) / 2^10 =
    // 252 / 1024.
    EXPECT_NEAR(B.jumps()[5].top - B.jumps()[5].bottom, 252.0 / 1024, 1e-15);
    const auto message = [&](double start, const DistributionFunction& F) {
        try {
            bandcore::tabulated_whole_number_law(0, bandcore::unbounded_support, start, F, upper, "LAW");
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    // One NaN per point: the result has the right length, and only its values are bad.
    const DistributionFunction not_a_number = [](const std::vector<double>& k) {
        return std::vector<double>(k.size(), std::nan(""));
    };
    EXPECT_EQ(message(std::nan(""), cdf), "LAW: invalid parameters (its median is not a number)");
    EXPECT_EQ(message(4.0, not_a_number), "LAW: its cdf is not a number with these parameters");
}

TEST(MissingValues, OnePolicyForEveryInterface) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    using bandcore::NanPolicy;
    const bandcore::PolicySample omitted = bandcore::apply_nan_policy({0.1, nan, 0.3, nan}, NanPolicy::omit);
    EXPECT_EQ(omitted.values, (std::vector<double>{0.1, 0.3}));
    EXPECT_EQ(omitted.dropped, 2u);
    EXPECT_EQ(omitted.notice, "2 missing values (NaN or NA) dropped");
    // Under propagate the NaN stays among the values, and the flag tells the caller that the
    // result is to be NaN.
    const bandcore::PolicySample propagated = bandcore::apply_nan_policy({0.1, nan}, NanPolicy::propagate);
    EXPECT_TRUE(propagated.propagate_nan);
    EXPECT_EQ(propagated.values.size(), 2u);
    EXPECT_TRUE(bandcore::apply_nan_policy({0.1, 0.2}, NanPolicy::raise).notice.empty());
    EXPECT_THROW(bandcore::apply_nan_policy({0.1, nan}, NanPolicy::raise), std::invalid_argument);
    // Infinity is not a missing value, so each policy refuses it, even omit; the names must also
    // survive the round trip through text.
    for (const NanPolicy policy : {NanPolicy::omit, NanPolicy::raise, NanPolicy::propagate}) {
        EXPECT_THROW(bandcore::apply_nan_policy({0.1, -inf}, policy), std::invalid_argument);
        EXPECT_EQ(bandcore::parse_nan_policy(bandcore::to_string(policy)), policy);
    }
    EXPECT_THROW(bandcore::parse_nan_policy("drop"), std::invalid_argument);
}
