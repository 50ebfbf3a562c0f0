// Time of the exact level of the ell band (bandcore::ell_band) at N values and K = N equally
// spaced points, beside the dense dynamic programme with a scalar search that the Bayesian
// workflow's tools run (the chain of the counts over all N + 1 states at every point, O(K N^2)
// a coverage; bisection on gamma to a relative 1e-6), and of an SBC batch (bandcore::sbc_test)
// of P parameters x S simulations with ranks 0 .. L. Medians of REPEATS runs.
// Usage: ell_band_scale REPEATS WORKERS DP_LIMIT N [N ...]
//   the dense programme runs for N <= DP_LIMIT; the SBC batch (100 x 1000, L = 1023), the
//   ell test of one sample of 10^5 (its band at c = 5) and the Q-Q band of a normal F at each
//   N follow.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <boost/math/distributions/binomial.hpp>

#include <bandcore/ell_band.hpp>
#include <bandcore/sbc.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/workers.hpp>

#include "median_time.hpp"

namespace {
// The band at gamma: counts with both binomial tails >= gamma / 2 (Boost's binomial CDF).
void band_at(int n, const std::vector<double>& u, double gamma, std::vector<int>& lower, std::vector<int>& upper) {
    for (std::size_t j = 0; j < u.size(); ++j) {
        const boost::math::binomial_distribution<double> B(n, u[j]);
        int low = 0, high = n;
        while (low < n && 2 * boost::math::cdf(B, low) < gamma) ++low;
        while (high > 0 && 2 * boost::math::cdf(boost::math::complement(B, high - 1)) < gamma) --high;
        lower[j] = low;
        upper[j] = high;
    }
}

// P(every count inside) by the dense chain: all states, all transitions, at every point.
double dense_coverage(int n, const std::vector<double>& u, const std::vector<int>& lower,
                      const std::vector<int>& upper) {
    std::vector<double> p(static_cast<std::size_t>(n) + 1, 0.0), next(p.size());
    p[0] = 1;
    double previous = 0;
    std::vector<double> pmf(p.size());
    for (std::size_t j = 0; j < u.size(); ++j) {
        const double step = (u[j] - previous) / (1 - previous);
        std::fill(next.begin(), next.end(), 0.0);
        for (int c = 0; c <= n; ++c) {
            if (p[c] == 0) continue;
            const int m = n - c;
            // Binomial(m, step) by the recurrence from d = 0.
            double term = std::pow(1 - step, m);
            for (int d = 0; d <= m; ++d) {
                next[c + d] += p[c] * term;
                term *= (m - d) * step / ((d + 1) * (1 - step));
            }
        }
        for (int c = 0; c <= n; ++c) p[c] = (c < lower[j] || c > upper[j]) ? 0.0 : next[c];
        previous = u[j];
    }
    double total = 0;
    for (double q : p) total += q;
    return total;
}

// The dense programme's gamma: bisection on log gamma between alpha / K and alpha.
double dense_gamma(int n, const std::vector<double>& u, double alpha) {
    std::vector<int> lower(u.size()), upper(u.size());
    double lo = std::log(alpha / static_cast<double>(u.size())), hi = std::log(alpha);
    while (hi - lo > 1e-6) {
        const double mid = (lo + hi) / 2;
        band_at(n, u, std::exp(mid), lower, upper);
        (dense_coverage(n, u, lower, upper) >= 1 - alpha ? lo : hi) = mid;
    }
    return std::exp(lo);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: ell_band_scale REPEATS WORKERS DP_LIMIT N [N ...]\n");
        return 2;
    }
    const int repeats = std::atoi(argv[1]), workers = std::atoi(argv[2]), dp_limit = std::atoi(argv[3]);
    bandcore::set_single_call_workers(workers);
    std::printf(
        "| N = K | gamma | coverage | ell_band (s) | dense DP gamma | dense DP + search (s) | ratio |\n"
        "|---|---|---|---|---|---|---|\n");
    for (int a = 4; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        bandcore::EllBand band;
        const double seconds = median_seconds(repeats, [&] { band = bandcore::ell_band(n, 0.05, n); });
        if (n <= dp_limit) {
            double gamma = 0;
            const std::vector<double> u = bandcore::equally_spaced_points(n);
            const double dense = median_seconds(1, [&] { gamma = dense_gamma(n, u, 0.05); });
            std::printf("| %d | %.9g | %.9f | %.3g | %.6g | %.3g | %.0f |\n", n, band.gamma, band.coverage, seconds,
                        gamma, dense, dense / seconds);
        } else {
            std::printf("| %d | %.9g | %.9f | %.3g | | | |\n", n, band.gamma, band.coverage, seconds);
        }
        std::fflush(stdout);
    }
    const int P = 100, S = 1000, L = 1023;
    std::mt19937_64 random(1);
    std::uniform_int_distribution<int> rank(0, L);
    std::vector<std::vector<double>> ranks(P, std::vector<double>(S));
    for (auto& parameter : ranks)
        for (double& r : parameter) r = rank(random);
    bandcore::SbcResult result;
    bandcore::set_single_call_workers(1);
    const double one = median_seconds(repeats, [&] { result = bandcore::sbc_test(ranks, L, 0.05, 1); });
    const double many = median_seconds(repeats, [&] { result = bandcore::sbc_test(ranks, L, 0.05, workers); });
    std::printf("\n| SBC | 1 worker (s) | %d workers (s) | gamma | smallest p |\n|---|---|---|---|---|\n", workers);
    std::printf("| %d x %d, L = %d | %.3g | %.3g | %.6g | %.3g |\n", P, S, L, one, many, result.band.gamma,
                *std::min_element(result.pvalues.begin(), result.pvalues.end()));
    // The ell test of one sample of 10^5 (seed 1), its band on one thread and on WORKERS.
    std::printf(
        "\n| F | n | ell | p-value | band, 1 thread (s) | band, %d (s) | test, 1 thread (s) | test, %d (s) |\n"
        "|---|---|---|---|---|---|---|---|\n",
        workers, workers);
    for (const char* name : {"uniform:0,1", "poisson:5"}) {
        const bandcore::Distribution F = bandcore::Distribution::parse(name);
        std::mt19937_64 draw(1);
        std::vector<double> sample(100000);
        std::uniform_real_distribution<double> unit(0, 1);
        std::poisson_distribution<int> poisson(5);
        for (double& x : sample) x = F.is_continuous() ? unit(draw) : poisson(draw);
        const bandcore::SupBandStatistic ell(bandcore::SupStatistic::equal_local_levels);
        bandcore::SupTestResult test;
        double times[4] = {};
        for (int setting = 0; setting < 2; ++setting) {
            bandcore::set_single_call_workers(setting == 0 ? 1 : workers);
            times[setting] = median_seconds(repeats, [&] { (void)ell.band(100000, 5.0, F); });
            times[2 + setting] = median_seconds(
                repeats, [&] { test = bandcore::sup_test(sample, F, bandcore::SupStatistic::equal_local_levels); });
        }
        std::printf("| %s | 100000 | %.6g | %.6g | %.3g | %.3g | %.3g | %.3g |\n", name, test.statistic, test.pvalue,
                    times[0], times[1], times[2], times[3]);
    }
    // The Q-Q band of a normal F (bandcore::ell_qq_band) on WORKERS threads at the same N.
    bandcore::set_single_call_workers(workers);
    std::printf("\n| n | ell critical value | gamma | coverage | ell_qq_band, %d (s) |\n|---|---|---|---|---|\n",
                workers);
    const bandcore::Distribution normal = bandcore::Distribution::parse("normal:0,1");
    for (int a = 4; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        bandcore::EllQqBand band;
        const double seconds = median_seconds(repeats, [&] { band = bandcore::ell_qq_band(n, 0.05, normal); });
        std::printf("| %d | %.9g | %.9g | %.12f | %.3g |\n", n, band.critical, band.gamma, band.coverage, seconds);
        std::fflush(stdout);
    }
    return 0;
}
