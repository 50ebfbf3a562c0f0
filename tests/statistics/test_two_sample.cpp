// The two-sample statistics by name: the registry, the choice of the law, and the batch, which
// must give what the statistics' own functions give one call at a time.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/ell_2samp.hpp>
#include <bandcore/ks_2samp.hpp>
#include <bandcore/ks_asymptotic.hpp>
#include <bandcore/two_sample.hpp>

using bandcore::Alternative;
using bandcore::TwoSampleMethod;

namespace {
std::vector<double> sample(int size, double shift, double step) {
    std::vector<double> v;
    for (int i = 0; i < size; ++i) v.push_back(std::round(4 * std::sin(i * step + shift)) / 4);  // with ties
    return v;
}

// Equality is exact, with no tolerance: the two routes must agree to the last bit, not just
// closely. EXPECT rather than ASSERT lets one run report every field that differs.
void expect_same(const bandcore::Ks2SampResult& a, const bandcore::Ks2SampResult& b) {
    EXPECT_EQ(a.statistic, b.statistic);
    EXPECT_EQ(a.pvalue, b.pvalue);
    EXPECT_EQ(a.cdf, b.cdf);
    EXPECT_EQ(a.location, b.location);
    EXPECT_EQ(a.sign, b.sign);
    EXPECT_EQ(a.ties, b.ties);
    EXPECT_EQ(a.warnings, b.warnings);
}

// Only std::invalid_argument is turned into text. Another exception type escapes and fails the
// test, and a call that does not throw yields "no error", which cannot match a literal message
// expected by a caller.
std::string message_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "no error";
}
}  // namespace

TEST(TwoSample, RegistryNamesEveryStatisticOnceKsFirst) {
    const auto& known = bandcore::two_sample_statistics();
    // ASSERT stops the test here on a wrong size, before known[0] and known[1] are indexed.
    ASSERT_EQ(known.size(), 2u);
    EXPECT_EQ(known[0].name, "ks");
    EXPECT_TRUE(known[0].asymptotic);
    EXPECT_EQ(known[1].name, "ell");
    EXPECT_FALSE(known[1].asymptotic);
    for (const auto& info : known) EXPECT_FALSE(info.description.empty());
    EXPECT_EQ(message_of([] { bandcore::two_sample_test({1}, {2}, "cvm"); }),
              "unknown two-sample statistic 'cvm' (expected ks or ell)");
}

TEST(TwoSample, EachNameAndMethodIsItsOwnFunction) {
    const auto x = sample(23, 0.2, 1.3), y = sample(31, 1.1, 0.7);
    for (const Alternative side : {Alternative::two_sided, Alternative::greater, Alternative::less}) {
        // The method argument is left out here and in the next call, so these also pin the default
        // to the exact functions.
        expect_same(bandcore::two_sample_test(x, y, "ks", side), bandcore::ks_2samp(x, y, side));
        expect_same(bandcore::two_sample_test(x, y, "ell", side), bandcore::ell_2samp(x, y, side));
        expect_same(bandcore::two_sample_test(x, y, "ks", side, TwoSampleMethod::asymptotic),
                    bandcore::ks_2samp_asymptotic(x, y, side));
    }
    // The refusal matches the registry, where ell has asymptotic set to false.
    EXPECT_EQ(message_of(
                  [&] { bandcore::two_sample_test(x, y, "ell", Alternative::two_sided, TwoSampleMethod::asymptotic); }),
              "the two-sample ell statistic has no limiting law here: use the exact test");
}

TEST(TwoSample, BatchIsTheSingleCallsInOrder) {
    const std::vector<std::vector<double>> xs = {sample(12, 0.0, 1.1), sample(40, 0.5, 0.3), sample(7, 2.0, 2.9)};
    const std::vector<std::vector<double>> ys = {sample(15, 1.0, 0.9), sample(33, 0.1, 0.4), sample(20, 0.7, 1.7)};
    for (const std::string name : {"ks", "ell"}) {
        // Results must not depend on the number of workers, and slot k must hold pair k even when
        // three workers share the pairs.
        for (const int workers : {1, 3}) {
            const auto pairs =
                bandcore::two_sample_test_batch(xs, ys, name, Alternative::less, TwoSampleMethod::exact, workers);
            ASSERT_EQ(pairs.size(), 3u);
            for (std::size_t k = 0; k < 3; ++k)
                expect_same(pairs[k], bandcore::two_sample_test(xs[k], ys[k], name, Alternative::less));
            // One sample against each of the others, from either side.
            const auto against = bandcore::two_sample_test_batch({xs[0]}, ys, name, Alternative::greater,
                                                                 TwoSampleMethod::exact, workers);
            // The single sample is now the second argument. Order matters because the alternative
            // is one-sided, so swapping the samples would change its direction.
            const auto from = bandcore::two_sample_test_batch(xs, {ys[0]}, name, Alternative::greater,
                                                              TwoSampleMethod::exact, workers);
            for (std::size_t k = 0; k < 3; ++k) {
                expect_same(against[k], bandcore::two_sample_test(xs[0], ys[k], name, Alternative::greater));
                expect_same(from[k], bandcore::two_sample_test(xs[k], ys[0], name, Alternative::greater));
            }
        }
    }
    // Two empty lists have equal length, so this is a batch of zero pairs and not an error.
    EXPECT_TRUE(bandcore::two_sample_test_batch({}, {}, "ks").empty());
}

TEST(TwoSample, BatchErrorsNameThePairAndTheSample) {
    const double nan = std::nan("");
    // Taken row by row, pair 1 is valid, pair 2 has a NaN in its first sample and pair 3 has an
    // empty second sample.
    const std::vector<std::vector<double>> xs = {{1, 2, 3}, {1, 2, nan}, {1}};
    const std::vector<std::vector<double>> ys = {{0.5, 4}, {2, 3}, {}};
    const std::string second = message_of([&] { bandcore::two_sample_test_batch(xs, ys, "ks"); });
    // rfind with position 0 can match only at the start, so this is a prefix test. Pairs are
    // counted from 1 in the message: index 1 is reported as pair 2.
    EXPECT_EQ(second.rfind("pair 2 of 3, the first sample: ", 0), 0u) << second;
    const std::string third = message_of([&] {
        bandcore::two_sample_test_batch({xs[0], xs[2]}, {ys[0], ys[2]}, "ell");
    });
    EXPECT_EQ(third.rfind("pair 2 of 2: ", 0), 0u) << third;
    // One pair: the function's own message, unchanged.
    EXPECT_EQ(message_of([&] { bandcore::two_sample_test_batch({xs[2]}, {ys[2]}, "ks"); }),
              message_of([&] { bandcore::ks_2samp(xs[2], ys[2]); }));
    // Three samples against two fits neither allowed shape. The length message is expected
    // although xs[1] holds a NaN, so the shape error takes precedence over errors within a pair.
    EXPECT_EQ(message_of([&] {
                  bandcore::two_sample_test_batch(xs, {ys[0], ys[1]}, "ks");
              }),
              "the two lists of samples must have the same length, or one of them a single sample");
}
