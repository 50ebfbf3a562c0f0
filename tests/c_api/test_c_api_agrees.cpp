// The C interface converts and nothing else: its results equal the C++ interface's to the last
// bit, and its refusals carry the C++ library's messages. (tests/c_api/test_c_api.c checks it
// from C against closed forms and the conformance table.)

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <bandcore/bandcore.h>
#include <bandcore/bandcore.hpp>

namespace {

// One row of inputs that both interfaces receive as the same strings, the C++ side parsing them
// itself. The KS law test uses x both as a threshold and as a probability, so every row keeps it
// strictly between 0 and 1.
struct LawCase {
    int n;
    const char* distribution;
    const char* alternative;
    double x;  // the argument of sf, cdf and log_sf; q of isf and p of quantile
};

// The rows mix continuous laws, laws on the integers and a normal rounded to a grid, with n from 1
// to 200. The alternative "t" goes through both parsers as it stands. The sup law test below
// reuses the rows but ignores x.
const LawCase law_cases[] = {{1, "uniform:0,1", "two-sided", 0.8},    {20, "poisson:3", "greater", 0.25},
                             {25, "binomial:3,0.5", "less", 0.05},    {200, "normal:0,1", "two-sided", 0.4},
                             {40, "round:0.5:normal:0,1", "t", 0.15}, {7, "geometric:0.3", "greater", 0.999}};

// Builds each law twice, from parsed C++ objects and from the raw strings, and compares with
// EXPECT_EQ rather than a tolerance, so a difference in the last bit fails.
TEST(CInterface, KsLawAsTheCxxLaw) {
    for (const LawCase& c : law_cases) {
        SCOPED_TRACE(std::string(c.distribution) + " " + c.alternative);
        const bandcore::KsDistribution law(c.n, bandcore::Distribution::parse(c.distribution),
                                           bandcore::parse_alternative(c.alternative));
        bandcore_ks_law* handle = nullptr;
        // ASSERT ends the test here, since every later call needs the handle.
        ASSERT_EQ(bandcore_ks_law_new(c.n, c.distribution, c.alternative, &handle), BANDCORE_OK);
        // The start values expose a call that reports success without writing its output: -1 is no
        // probability. The logarithm starts at 0 instead, because -1 is a possible logarithm of
        // one.
        double got_sf = -1, got_cdf = -1, got_log_sf = 0, got_isf = -1, got_quantile = -1, got_infimum = -1;
        bandcore_probabilities both{};
        EXPECT_EQ(bandcore_ks_law_sf(handle, c.x, &got_sf), BANDCORE_OK);
        EXPECT_EQ(bandcore_ks_law_cdf(handle, c.x, &got_cdf), BANDCORE_OK);
        EXPECT_EQ(bandcore_ks_law_sf_cdf(handle, c.x, &both), BANDCORE_OK);
        EXPECT_EQ(bandcore_ks_law_log_sf(handle, c.x, &got_log_sf), BANDCORE_OK);
        // A null rule stands for the default, so this result is compared below with the C++ isf
        // called without a rule, and the "infimum" result with the explicit QuantileRule.
        EXPECT_EQ(bandcore_ks_law_isf(handle, c.x, nullptr, &got_isf), BANDCORE_OK);
        EXPECT_EQ(bandcore_ks_law_isf(handle, c.x, "infimum", &got_infimum), BANDCORE_OK);
        EXPECT_EQ(bandcore_ks_law_quantile(handle, c.x, nullptr, &got_quantile), BANDCORE_OK);
        // The calls since the handle was made are checked with EXPECT, not ASSERT, so a failure
        // among them still reaches this free. The results are plain numbers held locally, and the
        // comparisons below no longer need the handle.
        bandcore_ks_law_free(handle);
        // The unqualified calls from here on are found through the namespace of their argument,
        // law.
        const bandcore::KsProbabilities expected = sf_cdf(law, c.x);
        EXPECT_EQ(got_sf, sf(law, c.x));
        EXPECT_EQ(got_cdf, cdf(law, c.x));
        EXPECT_EQ(both.sf, expected.sf);
        EXPECT_EQ(both.cdf, expected.cdf);
        // The C flag is reduced to a truth value first, so any nonzero value counts as true.
        EXPECT_EQ(both.underflow != 0, expected.underflow);
        EXPECT_EQ(got_log_sf, log_sf(law, c.x));
        EXPECT_EQ(got_isf, isf(law, c.x));
        EXPECT_EQ(got_infimum, isf(law, c.x, bandcore::QuantileRule::infimum));
        EXPECT_EQ(got_quantile, quantile(law, c.x));
    }
}

struct SampleCase {
    std::vector<double> sample;
    const char* distribution;
    const char* alternative;
};

// The second and third samples are unsorted, and each sample but the last has ties, so the C calls
// get raw data in the order given.
const SampleCase sample_cases[] = {
    {{0, 1, 1, 2, 3, 3}, "binomial:3,0.5", "two-sided"},
    {{0.1, 0.1, 0.4, 1.7, -0.3}, "normal:0,1", "greater"},  // ties under a continuous F: a warning
    {{2, 5, 5, 6, 1, 3, 4, 4}, "poisson:3", "less"},
    {{0.25, 2.5, 3, 7.5}, "poisson:3", "two-sided"},  // values on no atom: a warning
};

// The count is asserted first because the loop runs to expected.size() and would otherwise read
// past a shorter C array. The ASSERT returns from this helper only, so the caller still goes on to
// clear its result. Comparing with std::string compares the text, not pointers.
void expect_warnings(const bandcore_test_result& got, const std::vector<std::string>& expected) {
    ASSERT_EQ(got.warning_count, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got.warnings[i], expected[i]);
}

// Runs each sample through the KS test and then through six sup statistics, with one result struct
// filled, compared and cleared in turn.
TEST(CInterface, OneSampleTestsAsTheCxxTests) {
    std::size_t warnings = 0;  // the cases' warnings are compared, not only their absence
    for (const SampleCase& c : sample_cases) {
        SCOPED_TRACE(std::string(c.distribution) + " " + c.alternative);
        const bandcore::Distribution F = bandcore::Distribution::parse(c.distribution);
        const bandcore::Alternative side = bandcore::parse_alternative(c.alternative);
        const bandcore::KsTestResult ks = bandcore::ks_test(c.sample, F, side);
        bandcore_test_result got{};
        ASSERT_EQ(bandcore_ks_test(c.sample.data(), c.sample.size(), c.distribution, c.alternative, &got), BANDCORE_OK);
        // EXPECT_EQ on doubles also fails if both sides are NaN, since NaN equals nothing.
        EXPECT_EQ(got.statistic, ks.statistic);
        EXPECT_EQ(got.location, ks.location);
        EXPECT_EQ(got.sign, ks.sign);
        EXPECT_EQ(got.pvalue, ks.pvalue);
        EXPECT_EQ(got.n, ks.n);
        EXPECT_STREQ(got.alternative, bandcore::to_string(ks.alternative));
        expect_warnings(got, ks.warnings);
        // Taken before the clear, while the result is still filled.
        warnings += got.warning_count;
        bandcore_test_result_clear(&got);

        for (const char* name : {"hc", "bj", "rbj", "renyi", "renyi-upper", "ell"}) {
            SCOPED_TRACE(name);
            const bandcore::SupTestResult sup =
                bandcore::sup_test(c.sample, F, bandcore::parse_sup_statistic(name), side);
            // The null range with length 0 matches the C++ call that passes no range. The
            // range_lower and range_upper checks below then show that both sides settled on the
            // same one.
            ASSERT_EQ(bandcore_sup_test(c.sample.data(), c.sample.size(), c.distribution, name, c.alternative, nullptr,
                                        0, &got),
                      BANDCORE_OK);
            EXPECT_EQ(got.statistic, sup.statistic);
            EXPECT_EQ(got.location, sup.location);
            EXPECT_EQ(got.level, sup.level);
            EXPECT_EQ(got.sign, sup.sign);
            EXPECT_EQ(got.pvalue, sup.pvalue);
            EXPECT_EQ(got.range_lower, sup.range.lower);
            EXPECT_EQ(got.range_upper, sup.range.upper);
            expect_warnings(got, sup.warnings);
            bandcore_test_result_clear(&got);
        }
    }
    // Without this floor the test would pass even if both interfaces returned empty warning lists
    // for every sample. Only the KS results add to the count, not those of the sup tests.
    EXPECT_GE(warnings, 2u);
}

// The C++ law takes a statistic object that already holds the alternative and the range, while the
// C call takes them as separate arguments; both must lead to the same law.
TEST(CInterface, SupLawAsTheCxxLaw) {
    const std::vector<double> range = {0.05, 0.95};
    for (const LawCase& c : law_cases) {
        SCOPED_TRACE(std::string(c.distribution) + " " + c.alternative);
        const bandcore::SupBandStatistic statistic(bandcore::SupStatistic::higher_criticism,
                                                   bandcore::parse_alternative(c.alternative),
                                                   bandcore::sup_range_of(range));
        const bandcore::SupDistribution law(c.n, statistic, bandcore::Distribution::parse(c.distribution));
        bandcore_sup_law* handle = nullptr;
        // The range crosses as a pointer and a count, here 2 for the lower and upper ends.
        ASSERT_EQ(bandcore_sup_law_new(c.n, "hc", c.alternative, range.data(), 2, c.distribution, &handle),
                  BANDCORE_OK);
        const double t = 2.5;
        double got_sf = -1, got_cdf = -1, got_isf = -1;
        EXPECT_EQ(bandcore_sup_law_sf(handle, t, &got_sf), BANDCORE_OK);
        EXPECT_EQ(bandcore_sup_law_cdf(handle, t, &got_cdf), BANDCORE_OK);
        // The threshold t = 2.5 is no probability, so isf gets its own argument, 0.05.
        EXPECT_EQ(bandcore_sup_law_isf(handle, 0.05, nullptr, &got_isf), BANDCORE_OK);
        bandcore_sup_law_free(handle);
        EXPECT_EQ(got_sf, sf(law, t));
        EXPECT_EQ(got_cdf, cdf(law, t));
        EXPECT_EQ(got_isf, isf(law, 0.05));
    }
}

// Compares the plain KS test first, then each statistic the library lists, for all three
// alternatives.
TEST(CInterface, TwoSampleTestAsTheCxxTest) {
    // The samples have ties within each and values in common, such as 2 and 3. Their sizes, 8 and
    // 7, differ, so a swap of m and n on one side would show.
    const std::vector<double> x = {1, 2, 2, 3, 5, 8, 8, 8}, y = {2, 3, 3, 4, 4, 9, 10};
    for (const char* side : {"two-sided", "less", "greater"}) {
        const bandcore::Ks2SampResult expected = bandcore::ks_2samp(x, y, bandcore::parse_alternative(side));
        bandcore_test_result got{};
        ASSERT_EQ(bandcore_ks_2samp(x.data(), x.size(), y.data(), y.size(), side, &got), BANDCORE_OK);
        EXPECT_EQ(got.statistic, expected.statistic);
        EXPECT_EQ(got.location, expected.location);
        EXPECT_EQ(got.sign, expected.sign);
        EXPECT_EQ(got.pvalue, expected.pvalue);
        EXPECT_EQ(got.m, expected.m);
        EXPECT_EQ(got.n, expected.n);
        expect_warnings(got, expected.warnings);
        bandcore_test_result_clear(&got);
        // The names come from the library's own list, so a statistic added there is tested here
        // without a change.
        for (const auto& statistic : bandcore::two_sample_statistics()) {
            SCOPED_TRACE(statistic.name);
            const bandcore::Ks2SampResult by_name =
                bandcore::two_sample_test(x, y, statistic.name, bandcore::parse_alternative(side));
            ASSERT_EQ(
                bandcore_two_sample_test(x.data(), x.size(), y.data(), y.size(), statistic.name.c_str(), side, &got),
                BANDCORE_OK);
            EXPECT_EQ(got.statistic, by_name.statistic);
            EXPECT_EQ(got.location, by_name.location);
            EXPECT_EQ(got.pvalue, by_name.pvalue);
            expect_warnings(got, by_name.warnings);
            bandcore_test_result_clear(&got);
        }
    }
}

// A KS band with its low parts, and the Poisson process through the same steps.
TEST(CInterface, CrossingProbabilitiesAsTheCxxOnes) {
    const int n = 30;
    const bandcore::BoundarySteps band = bandcore::ks_band(n, 0.2, bandcore::Distribution::parse("poisson:3"));
    // Makes sure the case really has low parts; with an empty g_low the test would no longer cover
    // them.
    ASSERT_FALSE(band.g_low.empty());
    // The struct only points into the vectors of band, which must therefore stay alive and
    // unchanged during the calls. The low arrays come without lengths of their own, and a null
    // pointer says that there is no such array.
    const bandcore_steps steps{band.g_steps.data(), band.g_steps.size(),
                               band.h_steps.data(), band.h_steps.size(),
                               band.g_low.data(),   band.h_low.empty() ? nullptr : band.h_low.data()};
    bandcore_band_probability got{};
    double noncrossing = -1, crossing = -1;
    ASSERT_EQ(bandcore_ecdf_band_probability(n, &steps, &got), BANDCORE_OK);
    ASSERT_EQ(bandcore_ecdf_band_noncrossing(n, &steps, &noncrossing), BANDCORE_OK);
    ASSERT_EQ(bandcore_ecdf_band_crossing(n, &steps, &crossing), BANDCORE_OK);
    const bandcore::BandProbability expected = bandcore::ecdf_band_probability(n, band);
    EXPECT_EQ(got.noncrossing, expected.noncrossing);
    EXPECT_EQ(got.crossing, expected.crossing);
    EXPECT_EQ(noncrossing, bandcore::ecdf_band_noncrossing(n, band));
    EXPECT_EQ(crossing, bandcore::ecdf_band_crossing(n, band));

    const bandcore::PoissonBandProbability poisson = bandcore::poisson_band_probability(n, band.g_steps, band.h_steps);
    // The C function is given no length for this array, so the caller must size it: one entry more
    // than there are h steps. The fill of -1 shows any entry left unwritten, and the vector
    // comparison below checks the length as well as the values.
    std::vector<double> by_count(band.h_steps.size() + 1, -1);
    ASSERT_EQ(bandcore_poisson_band_probability(n, band.g_steps.data(), band.g_steps.size(), band.h_steps.data(),
                                                band.h_steps.size(), &got, by_count.data()),
              BANDCORE_OK);
    EXPECT_EQ(got.noncrossing, poisson.noncrossing);
    EXPECT_EQ(got.crossing, poisson.crossing);
    EXPECT_EQ(by_count, poisson.by_count);
}

// The refusals' messages are the library's, word for word.
TEST(CInterface, RefusalsCarryTheLibrarysMessages) {
    // Runs a C++ call and returns the text of its refusal. If the call succeeds, the placeholder
    // text returned cannot match a library message, and an exception of another type escapes and
    // fails the test.
    const auto message_of = [](const auto& call) {
        try {
            call();
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("no refusal");
    };
    // Stays null through both refused calls, which the check at the end of the test relies on.
    bandcore_ks_law* law = nullptr;
    EXPECT_EQ(bandcore_ks_law_new(5, "poisson:-3", nullptr, &law), BANDCORE_INPUT_ERROR);
    EXPECT_EQ(bandcore_last_error(), message_of([] { bandcore::Distribution::parse("poisson:-3"); }));
    // The distribution is null here, so that the alternative is the only argument to refuse.
    EXPECT_EQ(bandcore_ks_law_new(5, nullptr, "sideways", &law), BANDCORE_INPUT_ERROR);
    EXPECT_EQ(bandcore_last_error(), message_of([] { bandcore::parse_alternative("sideways"); }));
    // The product overflows to minus infinity, which makes the last value not finite.
    const std::vector<double> sample = {1, 2, -1e300 * 1e300};
    bandcore_test_result result{};
    EXPECT_EQ(bandcore_ks_test(sample.data(), sample.size(), "poisson:2", nullptr, &result), BANDCORE_INPUT_ERROR);
    // Read straight after the failing call, before another C call can set a new message.
    EXPECT_EQ(bandcore_last_error(),
              message_of([&] { bandcore::ks_test(sample, bandcore::Distribution::parse("poisson:2")); }));
    // A single number, where a range needs two ends.
    const double range[1] = {0.5};
    bandcore_sup_law* sup = nullptr;
    EXPECT_EQ(bandcore_sup_law_new(5, "bj", nullptr, range, 1, nullptr, &sup), BANDCORE_INPUT_ERROR);
    EXPECT_EQ(bandcore_last_error(), message_of([] { bandcore::sup_range_of({0.5}); }));
    EXPECT_EQ(law, nullptr);
    EXPECT_EQ(sup, nullptr);
}

}  // namespace
