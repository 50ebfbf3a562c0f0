// The batch functions against independent truths (closed forms, exact enumeration for a
// discrete F, the Smirnov-Birnbaum-Tingey tail for the one-sided part) and against
// themselves at other numbers of workers: a result must not depend on the pool. The sup
// batch is the single sup tests to the last bit (those have their truths in
// test_sup_statistics.cpp).

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/workers.hpp>

#include "discrete_ks_truth.hpp"

using bandcore::Distribution;

TEST(KsBatch, ClosedFormsOnEveryPoolSize) {
    const Distribution normal = Distribution::parse("normal:3,2");
    // For 1/(2n) <= d <= 1/n: P(D_n < d) = n! (2d - 1/n)^n.
    const int n = 10;
    std::vector<double> d;
    for (int i = 1; i <= 40; ++i) d.push_back(0.05 + 0.05 * i / 40);
    for (int workers : {0, 1, 3, 8, 100}) {
        const std::vector<double> sf = bandcore::ks_sf_batch(n, d, normal, workers);
        const std::vector<double> cdf = bandcore::ks_cdf_batch(n, d, normal, workers);
        ASSERT_EQ(sf.size(), d.size());
        ASSERT_EQ(cdf.size(), d.size());
        for (std::size_t i = 0; i < d.size(); ++i) {
            const double truth = std::exp(std::lgamma(n + 1.0) + n * std::log(2 * d[i] - 1.0 / n));
            EXPECT_NEAR(cdf[i] / truth, 1, 1e-12) << d[i] << " workers " << workers;
            EXPECT_NEAR(sf[i], 1 - truth, 1e-15) << d[i] << " workers " << workers;
        }
    }
}

TEST(KsBatch, DiscreteAgainstEnumeration) {
    const Distribution F = Distribution::parse("binomial:3,0.5");
    const std::vector<int> weights = {1, 3, 3, 1};
    const int n = 12;
    std::vector<double> d;
    std::vector<double> truth;
    for (int k = 1; k <= 8 * n; ++k) {
        d.push_back(k / (8.0 * n));
        truth.push_back(static_cast<double>(discrete_ks_tail(n, weights, k)));
    }
    const std::vector<double> sf = bandcore::ks_sf_batch(n, d, F, 4);
    for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(sf[i], truth[i], 1e-14) << d[i];
}

TEST(KsBatch, TestsMatchTheSingleCallsAndDoNotDependOnThePool) {
    const Distribution F = Distribution::parse("exponential:2");
    std::mt19937_64 random(12345);
    std::exponential_distribution<double> draw(2.0);
    std::vector<std::vector<double>> samples;
    for (int s = 0; s < 37; ++s) {
        std::vector<double> sample(static_cast<std::size_t>(5 + 13 * s));
        for (double& x : sample) x = draw(random);
        samples.push_back(sample);
    }
    const std::vector<bandcore::KsTestResult> serial = bandcore::ks_test_batch(samples, F, 1);
    const std::vector<bandcore::KsTestResult> pooled = bandcore::ks_test_batch(samples, F, 0);
    ASSERT_EQ(serial.size(), samples.size());
    ASSERT_EQ(pooled.size(), samples.size());
    for (std::size_t s = 0; s < samples.size(); ++s) {
        const bandcore::KsTestResult single = bandcore::ks_test(samples[s], F);
        EXPECT_EQ(serial[s].n, single.n);
        EXPECT_EQ(serial[s].statistic, single.statistic);
        EXPECT_EQ(serial[s].pvalue, single.pvalue);
        EXPECT_EQ(pooled[s].pvalue, single.pvalue);
        EXPECT_EQ(pooled[s].location, single.location);
        EXPECT_EQ(pooled[s].sign, single.sign);
        EXPECT_GT(single.pvalue, 0.0);
        EXPECT_LE(single.pvalue, 1.0);
    }
}

TEST(KsBatch, EmptyInputsAndErrors) {
    const Distribution uniform = Distribution::parse("uniform:0,1");
    EXPECT_TRUE(bandcore::ks_sf_batch(10, {}, uniform, 0).empty());
    EXPECT_TRUE(bandcore::ks_test_batch({}, uniform, 0).empty());
    // A negative number of workers means every CPU, as 0 does (scipy's -1).
    EXPECT_EQ(bandcore::ks_sf_batch(10, {0.1, 0.3}, uniform, -1), bandcore::ks_sf_batch(10, {0.1, 0.3}, uniform, 1));
    // An entry that throws (a NaN statistic, an empty sample) throws out of the batch.
    EXPECT_THROW(bandcore::ks_sf_batch(10, {0.1, std::nan(""), 0.2}, uniform, 3), std::invalid_argument);
    // The error is that of the first failing entry, however many threads run.
    const std::vector<std::vector<double>> samples = {{0.5}, {}, {0.2, 0.4}, {std::nan("")}, {}};
    for (int workers : {1, 2, 5, 16}) {
        try {
            bandcore::ks_test_batch(samples, uniform, workers);
            ADD_FAILURE() << "no error with " << workers << " workers";
        } catch (const bandcore::input_error& e) {
            EXPECT_STREQ(e.what(), "the sample is empty") << workers << " workers";
        }
    }
}

// The CPUs a process may use are its affinity mask, not the machine's: 0 workers under
// `taskset -c 0` is one thread.
TEST(KsBatch, AllWorkersAreTheCpusOfTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    int first_cpu = 0;
    while (!CPU_ISSET(first_cpu, &saved)) ++first_cpu;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first_cpu, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(bandcore::available_cpus(), 1);
    EXPECT_EQ(bandcore::resolve_workers(0), 1);
    EXPECT_EQ(bandcore::resolve_workers(-1), 1);
    EXPECT_EQ(bandcore::resolve_workers(7), 7);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(bandcore::available_cpus(), CPU_COUNT(&saved));
}

// A worker thread the system could not start (an address-space limit that leaves no room for
// its stack) threw out of the pool with the others still running: std::terminate. The threads
// already started do the work. Checked in a child process, whose limit does not bind the suite.
TEST(KsBatch, ThreadsThatCannotStartLeaveTheWorkToTheOthers) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer maps terabytes of shadow memory";
#endif
    const Distribution uniform = Distribution::parse("uniform:0,1");
    std::vector<double> d;
    for (int i = 1; i <= 32; ++i) d.push_back(0.02 * i);
    const std::vector<double> single = bandcore::ks_sf_batch(50, d, uniform, 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // Room for a thread stack or two (8 MB each), not for 32.
        limit.rlim_cur = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) + 24000000;
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        _exit(bandcore::ks_sf_batch(50, d, uniform, 32) == single ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(KsBatch, ContinuousSupportDiagnosticsAreTheSingleCalls) {
    // Rows with ties, values outside [0, 1] and clean ones, on 1 and 3 workers.
    const std::vector<std::vector<double>> rows = {{0.2, 0.2, 0.5}, {-1.0, 0.5, 2.0}, {0.1, 0.4, 0.9}, {1.5, 1.5, 1.5}};
    for (int workers : {1, 3}) {
        const std::vector<bandcore::FitDiagnostics> batch =
            bandcore::continuous_support_diagnostics_batch(rows, 0.0, 1.0, workers);
        ASSERT_EQ(batch.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const bandcore::FitDiagnostics one = bandcore::continuous_support_diagnostics(rows[i], 0.0, 1.0);
            EXPECT_EQ(batch[i].ties, one.ties) << i;
            EXPECT_EQ(batch[i].outside_support, one.outside_support) << i;
        }
    }
    EXPECT_EQ(bandcore::continuous_support_diagnostics_batch(rows, 0.0, 1.0, 2)[1].outside_support, 2u);
    EXPECT_EQ(bandcore::continuous_support_diagnostics_batch(rows, 0.0, 1.0, 2)[0].ties, 1u);
}

// The sup batch against the single calls, to the last bit: samples of several sizes from a
// discrete F (whose statistics repeat, so that entries share a band) and from a continuous F,
// every statistic and side, on one thread and on several.
TEST(SupBatch, TestsAreTheSingleCallsOnEveryPoolSize) {
    std::mt19937_64 random(2027);
    for (const char* family : {"binomial:3,0.5", "normal:0,1"}) {
        const Distribution F = Distribution::parse(family);
        std::binomial_distribution<int> counts(3, 0.5);
        std::normal_distribution<double> normal;
        std::vector<std::vector<double>> samples;
        for (int s = 0; s < 24; ++s) {
            std::vector<double> sample(static_cast<std::size_t>(s % 3 == 0 ? 7 : 12 + s));
            for (double& x : sample) x = family[0] == 'b' ? counts(random) : normal(random);
            samples.push_back(sample);
        }
        for (const char* name : {"hc", "bj", "rbj", "renyi", "renyi-upper"}) {
            const bandcore::SupStatistic statistic = bandcore::parse_sup_statistic(name);
            for (const bandcore::Alternative side :
                 {bandcore::Alternative::two_sided, bandcore::Alternative::greater, bandcore::Alternative::less}) {
                std::vector<bandcore::SupTestResult> single;
                for (const std::vector<double>& sample : samples) {
                    single.push_back(bandcore::sup_test(sample, F, statistic, side));
                }
                for (int workers : {1, 5}) {
                    const std::vector<bandcore::SupTestResult> batch =
                        bandcore::sup_test_batch(samples, F, statistic, workers, side);
                    ASSERT_EQ(batch.size(), samples.size());
                    for (std::size_t s = 0; s < samples.size(); ++s) {
                        const std::string where = std::string(family) + " " + name + " sample " + std::to_string(s);
                        EXPECT_EQ(batch[s].n, single[s].n) << where;
                        EXPECT_EQ(batch[s].statistic, single[s].statistic) << where;
                        EXPECT_EQ(batch[s].pvalue, single[s].pvalue) << where;
                        EXPECT_EQ(batch[s].location, single[s].location) << where;
                        EXPECT_EQ(batch[s].level, single[s].level) << where;
                        EXPECT_EQ(batch[s].sign, single[s].sign) << where;
                        EXPECT_EQ(batch[s].underflow, single[s].underflow) << where;
                        EXPECT_EQ(batch[s].warnings, single[s].warnings) << where;
                        EXPECT_EQ(batch[s].range.lower, single[s].range.lower) << where;
                        EXPECT_EQ(batch[s].range.upper, single[s].range.upper) << where;
                    }
                }
            }
        }
    }
}

TEST(SupBatch, TailsAreTheSingleCallsWithRepeatsAndNaN) {
    const Distribution F = Distribution::parse("poisson:2");
    const bandcore::SupBandStatistic statistic(bandcore::SupStatistic::berk_jones);
    const bandcore::SupDistribution law(30, statistic, F);
    const std::vector<double> t = {0.05, 0.2, 0.05, std::nan(""), 0.0, 0.2, 1.5, std::nan("")};
    for (int workers : {1, 3}) {
        const std::vector<double> batch = bandcore::sup_sf_batch(30, t, F, statistic, workers);
        ASSERT_EQ(batch.size(), t.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (std::isnan(t[i])) {
                EXPECT_TRUE(std::isnan(batch[i])) << i;
            } else {
                EXPECT_EQ(batch[i], bandcore::sf(law, t[i])) << i;
            }
        }
    }
    EXPECT_TRUE(bandcore::sup_sf_batch(30, {}, F, statistic).empty());
}

TEST(SupBatch, TheErrorIsThatOfTheFirstFailingSample) {
    const Distribution uniform = Distribution::parse("uniform:0,1");
    EXPECT_TRUE(bandcore::sup_test_batch({}, uniform, bandcore::SupStatistic::higher_criticism).empty());
    // The empty sample comes first; the one outside the support (a statistic the engine is
    // never asked for) and the NaN one after it.
    const std::vector<std::vector<double>> samples = {{0.5, 0.25}, {0.2, 0.4}, {}, {std::nan("")}, {2.0}, {}};
    for (int workers : {1, 2, 6}) {
        try {
            bandcore::sup_test_batch(samples, uniform, bandcore::SupStatistic::berk_jones, workers);
            ADD_FAILURE() << "no error with " << workers << " workers";
        } catch (const bandcore::input_error& e) {
            EXPECT_STREQ(e.what(), "the sample is empty") << workers << " workers";
        }
    }
    // A range that the statistic does not allow fails before any sample is read.
    EXPECT_THROW(bandcore::sup_test_batch(samples, uniform, bandcore::SupStatistic::higher_criticism, 2,
                                          bandcore::Alternative::two_sided, bandcore::SupRange{0, 0.5}),
                 bandcore::input_error);
}
