// Maximum-likelihood fits against their closed forms, and the parametric bootstrap against the
// classical result for the normal family with estimated parameters (Lilliefors).

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include <bandcore/estimation.hpp>

TEST(Estimation, ClosedFormFits) {
    const std::vector<double> counts = {0, 1, 1, 2, 3, 5};
    struct Case {
        const char* family;
        std::vector<double> sample;
        std::vector<double> parameters;
    };
    const Case cases[] = {
        {"normal", {1, 2, 3, 6}, {3, std::sqrt(3.5)}},
        {"exponential", {0.5, 1.5}, {1}},
        {"poisson", counts, {2}},
        {"uniform", {0.2, 0.9, 0.4}, {0.2, 0.9}},
        {"discrete-uniform", {3, 7, 4}, {3, 7}},
        {"binomial:10", counts, {10, 0.2}},
        // scipy's names of the same families.
        {"norm", {1, 2, 3, 6}, {3, std::sqrt(3.5)}},
        {"expon", {0.5, 1.5}, {1}},
        {"randint", {3, 7, 4}, {3, 7}},
        {"binom:10", counts, {10, 0.2}},
    };
    for (const Case& c : cases) {
        const bandcore::FittedDistribution fit = bandcore::fit_distribution(c.family, c.sample);
        ASSERT_EQ(fit.parameters.size(), c.parameters.size()) << c.family;
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            EXPECT_NEAR(fit.parameters[i], c.parameters[i], 1e-15) << c.family;
        }
    }
    EXPECT_THROW(bandcore::fit_distribution("poisson", {1.5, 2}), std::invalid_argument);
    EXPECT_THROW(bandcore::fit_distribution("cauchy", {1, 2}), std::invalid_argument);
    EXPECT_THROW(bandcore::fit_distribution("normal", {1, 1}), std::invalid_argument);
    // scipy's geom counts trials from 1, the library's geometric failures from 0: no alias.
    EXPECT_THROW(bandcore::fit_distribution("geom", {1, 2}), std::invalid_argument);
    EXPECT_EQ(bandcore::fit_distribution("norm", {1, 2, 3, 6}).spec,
              bandcore::fit_distribution("normal", {1, 2, 3, 6}).spec);
}

TEST(Estimation, BootstrapMatchesLillieforsCriticalValue) {
    // With estimated mean and variance, the 5% critical value of sqrt(n) D_n tends to 0.886
    // (Lilliefors 1967, "On the Kolmogorov-Smirnov test for normality with mean and variance
    // unknown", JASA 62); at n = 100 it is 0.0886 within about 1%. A sample whose statistic
    // is exactly at that value must get a bootstrap p-value near 0.05.
    std::mt19937_64 rng(7);
    std::normal_distribution<double> normal(10, 3);
    const int n = 100;
    std::vector<double> sample(n);
    double p_at_critical = -1;
    // Search a sample whose statistic lies near the critical value.
    for (int attempt = 0; attempt < 2000 && p_at_critical < 0; ++attempt) {
        for (double& x : sample) x = normal(rng);
        const auto result = bandcore::bootstrap_ks_test(sample, "normal", 1, 1, 1);
        if (std::fabs(result.statistic - 0.0886) < 0.0015) {
            p_at_critical = bandcore::bootstrap_ks_test(sample, "normal", 4000, 11, 0).pvalue;
        }
    }
    ASSERT_GE(p_at_critical, 0);
    EXPECT_NEAR(p_at_critical, 0.05, 0.015);
}

TEST(Estimation, BootstrapIsReproducibleWhateverTheWorkers) {
    const std::vector<double> sample = {2, 3, 3, 4, 1, 5, 2, 3, 6, 2};
    const auto one = bandcore::bootstrap_ks_test(sample, "poisson", 300, 42, 1);
    const auto many = bandcore::bootstrap_ks_test(sample, "poisson", 300, 42, 4);
    EXPECT_EQ(one.pvalue, many.pvalue);
    EXPECT_EQ(one.statistic, many.statistic);
    EXPECT_GT(one.standard_error, 0);
}
