// A statistic of its own through the band interface gets its exact law from the engine: here
// D_n- of a continuous F, written out as its band, against the Smirnov-Birnbaum-Tingey sum.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <bandcore/band_statistic.hpp>
#include <bandcore/distribution.hpp>

namespace {
// sup (F - F_n) for a continuous F: the empirical CDF of n uniforms must stay above t - t0,
// i.e. its i-th point must come before i/n + t (lower steps); no upper boundary.
class LowerDeviation final : public bandcore::BandStatistic {
public:
    std::string name() const override { return "sup (F - F_n)"; }
    bandcore::BoundarySteps band(int n, double t, const bandcore::Distribution& /*F*/) const override {
        bandcore::BoundarySteps steps;
        for (int i = 0; i < n; ++i) steps.g_steps.push_back(std::clamp(static_cast<double>(i) / n + t, 0.0, 1.0));
        steps.h_steps.assign(static_cast<std::size_t>(n), 0.0);
        return steps;
    }
    double observed(const std::vector<double>& sample, const bandcore::Distribution& F) const override {
        std::vector<double> x = sample;
        std::sort(x.begin(), x.end());
        double best = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            best = std::max(best, F.cdf(x[i]) - static_cast<double>(i) / x.size());
        return best;
    }
};

// P(D_n- >= d) = d sum_j C(n, j) (1 - d - j/n)^(n - j) (d + j/n)^(j - 1), in long double.
long double smirnov_tail(int n, long double d) {
    long double total = 0;
    for (int j = 0; j <= static_cast<int>(std::floor(n * (1 - d))); ++j) {
        const long double rest = 1 - d - static_cast<long double>(j) / n;
        if (rest <= 0) continue;
        const long double log_choose = std::lgamma(n + 1.0L) - std::lgamma(j + 1.0L) - std::lgamma(n - j + 1.0L);
        total +=
            std::exp(log_choose + (n - j) * std::log(rest) + (j - 1) * std::log(d + static_cast<long double>(j) / n));
    }
    return d * total;
}
}  // namespace

TEST(BandStatistic, ANewStatisticGetsItsExactLaw) {
    const LowerDeviation statistic;
    const bandcore::Distribution F = bandcore::Distribution::parse("normal:0,1");
    for (int n : {1, 5, 40, 300}) {
        for (double d : {0.05, 0.2, 0.5}) {
            const double truth = static_cast<double>(smirnov_tail(n, d));
            EXPECT_NEAR(bandcore::band_statistic_sf(statistic, n, d, F) / truth, 1, 1e-12) << n << " " << d;
            const bandcore::KsProbabilities both = bandcore::band_statistic_probabilities(statistic, n, d, F);
            EXPECT_NEAR(both.cdf, 1 - truth, 1e-14) << n << " " << d;
            // The library's own D_n- is the same law.
            EXPECT_NEAR(bandcore::band_statistic_sf(bandcore::KsBandStatistic(bandcore::Alternative::less), n, d, F),
                        truth, 1e-14 + 1e-12 * truth);
        }
    }
    const std::vector<double> sample = {-0.3, 0.8, 1.5};
    EXPECT_DOUBLE_EQ(statistic.observed(sample, F),
                     bandcore::KsBandStatistic(bandcore::Alternative::less).observed(sample, F));
}
