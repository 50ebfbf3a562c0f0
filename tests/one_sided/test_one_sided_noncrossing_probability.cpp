/*
 * Checks three implementations of the one-sided noncrossing probabilities against closed forms,
 * against each other and against the two-sided engine. A table of function pointers lets one loop
 * body drive all three, and the method's name in the failure message tells which one disagreed.
 * Further tests pin the translated-monomial polynomial on hand-computed values, and the Poisson
 * vectors behind the n2 and n2logn variants. Random inputs come from fixed seeds, so a failing
 * case comes back on the next run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/one_sided_noncrossing_probability.hpp>
#include <bandcore/one_sided_noncrossing_probability_n2.hpp>
#include <bandcore/one_sided_noncrossing_probability_n2logn.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>
#include "ks_truths.hpp"
#include "numerics/poisson_pmf.hpp"
#include "one_sided/polynomial_translated_monomials.hpp"

using bandcore::detail::PoissonPMFGenerator;
using bandcore::detail::PolynomialTranslatedMonomials;

namespace {
using Steps = std::vector<double>;

// Goes through operator<<, so the string comparisons below also pin the printed format.
std::string text_of(const PolynomialTranslatedMonomials& p) {
    std::ostringstream out;
    out << p;
    return out.str();
}

// The three one-sided methods side by side.
struct Method {
    const char* name;
    // Takes the sample size and the ascending lower steps g; the upper counterpart takes the steps
    // h in the same form.
    double (*lower)(int, const Steps&);
    double (*upper)(int, const Steps&);
};
// A row added here joins every test that loops over the table. EntryErrors also calls some
// functions by name, because the error texts differ between methods.
const Method methods[] = {
    {"polynomial", ecdf_lower_noncrossing_probability, ecdf_upper_noncrossing_probability},
    {"n2", ecdf_lower_noncrossing_probability_n2, ecdf_upper_noncrossing_probability_n2},
    {"n2logn", ecdf_lower_noncrossing_probability_n2logn, ecdf_upper_noncrossing_probability_n2logn},
};

// Only std::runtime_error is turned into text; an exception of another type escapes and fails the
// test. The marker returned at the end cannot be mistaken for a real message in the comparisons.
std::string error_of(double (*f)(int, const Steps&), int n, const Steps& steps) {
    try {
        f(n, steps);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}

Steps random_steps(std::mt19937_64& rng, int count, bool with_ties) {
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    Steps steps(count);
    for (double& s : steps) s = uniform(rng);
    if (with_ties) {
        // Copies entry 0 to 1, 3 to 4, 6 to 7 and so on. Equal values end up adjacent after the
        // sort, which gives two steps at one location.
        for (int i = 1; i < count; i += 3) steps[i] = steps[i - 1];
    }
    std::sort(steps.begin(), steps.end());
    // The draws lie in [0, 1), so overwriting the sorted ends with 0 and 1 keeps the order while
    // putting steps on both edges of the interval.
    if (with_ties && count > 2) {
        steps.front() = 0;
        steps.back() = 1;
    }
    return steps;
}
}  // namespace

TEST(PolynomialTranslatedMonomials, ConstructionEvaluationAndText) {
    PolynomialTranslatedMonomials p(4);
    EXPECT_EQ(p.evaluate(0.3L), 0.0L);
    EXPECT_EQ(text_of(p), "0");
    // With translation -0.7, evaluating at 0.7 makes the base zero, so the constant term must
    // still count 0^0 as 1.
    p.set_multiplicative_coefficient(0, 1);
    p.set_additive_coefficient(0, -0.7L);
    EXPECT_EQ(p.evaluate(0.7L), 1.0L);
    EXPECT_EQ(text_of(p), "1");
    // The translation given to the constant does not carry into the linear term: the value at 0.25
    // is 0.25, not 0.25 - 0.7.
    p.integrate();  // P(x) = x
    EXPECT_EQ(p.get_multiplicative_coefficient(0), 0.0L);
    EXPECT_EQ(p.get_multiplicative_coefficient(1), 1.0L);
    EXPECT_EQ(p.evaluate(0.25L), 0.25L);
}

TEST(PolynomialTranslatedMonomials, IntegrateKeepsTranslations) {
    PolynomialTranslatedMonomials p(3);
    p.set_multiplicative_coefficient(0, 1);
    p.integrate();
    p.set_multiplicative_coefficient(0, 0.75L);  // m = (c0, c1) = (0.75, 1)
    p.set_additive_coefficient(1, -0.5L);        // a = (0, -0.5)
    // Each coefficient moves up one power and is divided by it: 0.75 / 1 = 0.75 and 1 / 2 = 0.5,
    // while the -0.5 translation moves along with its term. These numbers are exact in binary,
    // hence the exact comparisons.
    p.integrate();
    EXPECT_EQ(p.get_multiplicative_coefficient(0), 0.0L);
    EXPECT_EQ(p.get_multiplicative_coefficient(1), 0.75L);
    EXPECT_EQ(p.get_multiplicative_coefficient(2), 0.5L);
    // 0.75 x + 0.5 (x - 0.5)^2 at x = 1: 0.875.
    EXPECT_EQ(p.evaluate(1.0L), 0.875L);
    p.set_multiplicative_coefficient(0, -0.25L);
    p.set_additive_coefficient(1, -0.5L);
    // Terms print from the highest power down. A negative translation keeps its own sign after the
    // plus, whereas a negative constant is printed as a subtraction.
    EXPECT_EQ(text_of(p), "0.5 (x + -0.5)^2 + 0.75 (x + -0.5)^1 - 0.25");
    // Scales by 2^-3 and leaves the translations alone: 0.5 becomes 0.0625 and 0.75 becomes
    // 0.09375.
    p.ldexp_all_multiplicative_coefficients(-3);
    EXPECT_EQ(text_of(p), "0.0625 (x + -0.5)^2 + 0.09375 (x + -0.5)^1 - 0.03125");
}

TEST(PolynomialTranslatedMonomialsDeathTest, IndicesAreCheckedAgainstTheDegree) {
    EXPECT_DEATH(PolynomialTranslatedMonomials(-1), "max_degree >= 0");
    PolynomialTranslatedMonomials p(10);
    // Room for degree 10 does not make index 1 valid, since a new polynomial has degree 0. The
    // death runs in a child process, so p stays usable for the next check.
    EXPECT_DEATH(p.get_multiplicative_coefficient(1), "degree <= this->degree");
    EXPECT_DEATH(p.set_additive_coefficient(-1, 0), "degree >= 0");
}

TEST(OneSidedMethods, SmallExactCases) {
    for (const Method& m : methods) {
        EXPECT_NEAR(m.upper(0, {}), 1.0, 1e-15) << m.name;
        EXPECT_NEAR(m.lower(0, {}), 1.0, 1e-15) << m.name;
        // Both samples must exceed 0.5, giving 0.5^2. For steps 0.2 and 0.6 both must exceed 0.2
        // and not both lie below 0.6: 0.8^2 - 0.4^2 = 0.48.
        EXPECT_NEAR(m.upper(2, {0.5, 0.5}), 0.25, 1e-15) << m.name;
        EXPECT_NEAR(m.upper(2, {0.2, 0.6}), 0.48, 1e-15) << m.name;
        // One lower step asks for at least one of two samples below 0.3: 1 - 0.7^2 = 0.51.
        EXPECT_NEAR(m.lower(2, {0.3}), 0.51, 1e-15) << m.name;
        EXPECT_NEAR(m.lower(1, {0.3}), 0.3, 1e-15) << m.name;
        EXPECT_NEAR(m.upper(1, {0.3}), 0.7, 1e-15) << m.name;
        // Upper steps at 0 and an empty lower list constrain nothing, so any distance from 1 is
        // rounding, which the tolerance lets grow with n.
        for (int n : {1, 5, 50, 300}) {
            EXPECT_NEAR(m.upper(n, Steps(n, 0.0)), 1.0, log_space_accuracy(n)) << m.name << " " << n;
            EXPECT_NEAR(m.lower(n, {}), 1.0, log_space_accuracy(n)) << m.name << " " << n;
        }
    }
}

TEST(OneSidedMethods, EntryErrors) {
    const std::string upper3 =
        "empirical CDF must cross upper boundary h(t) since h(1)==2 < n and the number of samples is n.";
    for (const Method& m : methods) EXPECT_EQ(error_of(m.upper, 3, {0.1, 0.2}), upper3) << m.name;
    EXPECT_EQ(error_of(ecdf_upper_noncrossing_probability, -1, {}),
              "empirical CDF must cross upper boundary h(t) since h(1)==0 < n and the number of samples is n.");
    EXPECT_EQ(error_of(ecdf_lower_noncrossing_probability, 1, {0.2, 0.4}),
              "Empirical CDF must cross lower boundary g(t) since g(1)==2 > n and the number of samples is n.");
    // The n2 and n2logn methods append the step list to the message that the polynomial method
    // gives without it.
    const std::string with_list =
        "Empirical CDF must cross lower boundary g(t) since g(1)==2 > n and the number of "
        "samples is n. h_steps:\n0.2, 0.4\n";
    EXPECT_EQ(error_of(ecdf_lower_noncrossing_probability_n2, 1, {0.2, 0.4}), with_list);
    EXPECT_EQ(error_of(ecdf_lower_noncrossing_probability_n2logn, 1, {0.2, 0.4}), with_list);
    // Only the presence of an error is pinned for a negative n, not its wording.
    EXPECT_NE(error_of(ecdf_lower_noncrossing_probability_n2logn, -1, {}), "<no error>");
}

TEST(OneSidedMethods, OnlyTheFirstNUpperStepsCount) {
    for (const Method& m : methods) {
        // Step i bounds the i-th smallest sample, so with n = 3 the last two steps have nothing to
        // bound. Exact equality means they may not even change the rounding.
        EXPECT_EQ(m.upper(3, {0.1, 0.3, 0.5, 0.9, 0.99}), m.upper(3, {0.1, 0.3, 0.5})) << m.name;
    }
}

TEST(OneSidedMethods, SmirnovBirnbaumTingey) {
    for (int n : {10, 100, 400}) {
        for (double d : {0.02, 0.07, 0.2}) {
            // One truth serves both sides, because replacing each sample t by 1 - t swaps the
            // upper and lower deviations without changing their law.
            const KSBand band = ks_band(n, d);
            const double truth = static_cast<double>(1 - smirnov_birnbaum_tingey(n, d));
            for (const Method& m : methods) {
                // The polynomial method is held to 1e-14 at each n here; the other two get a bound
                // that reaches about 1e-12 at n = 400.
                const double tolerance = m.upper == ecdf_upper_noncrossing_probability ? 1e-14 : log_space_accuracy(n);
                EXPECT_NEAR(m.upper(n, band.h_steps), truth, tolerance) << m.name << " n=" << n << " d=" << d;
                EXPECT_NEAR(m.lower(n, band.g_steps), truth, tolerance) << m.name << " n=" << n << " d=" << d;
            }
        }
    }
}

TEST(OneSidedMethods, AgreeWithEachOtherAndWithTheTwoSidedEngine) {
    std::mt19937_64 rng(2026);
    for (int n : {0, 1, 2, 3, 7, 40, 79, 80, 81, 257}) {
        for (bool ties : {false, true}) {
            for (int lower_count : {0, n / 3, n}) {
                // g and h come from one generator, so changing the order or number of draws
                // changes the later cases as well.
                const Steps g = random_steps(rng, lower_count, ties);
                const Steps h = random_steps(rng, n, ties);
                // Random steps are far from a band: probabilities may be tiny, so compare
                // relative to the value where it is not negligible.
                const double lower_truth = ecdf_noncrossing_probability(n, g, {}, false);
                // An empty list on one side removes that boundary and reduces the two-sided engine
                // to the one-sided problem.
                const double upper_truth = ecdf_noncrossing_probability(n, {}, h, false);
                for (const Method& m : methods) {
                    const double tolerance = 10 * log_space_accuracy(n);
                    // A truth of 0.2 allows an error of 0.2 times the tolerance; below 1e-3 the
                    // allowance stops shrinking and becomes absolute.
                    EXPECT_NEAR(m.lower(n, g), lower_truth, tolerance * std::max(lower_truth, 1e-3))
                        << m.name << " lower n=" << n << " ties=" << ties;
                    EXPECT_NEAR(m.upper(n, h), upper_truth, tolerance * std::max(upper_truth, 1e-3))
                        << m.name << " upper n=" << n << " ties=" << ties;
                }
            }
        }
    }
}

TEST(PoissonLowerNoncrossing, EmptyListIsThePoissonDistribution) {
    const int n = 30;
    const double intensity = 12.5;
    // Without lower steps no path is excluded, so entry k is simply P(N(1) = k) for k = 0..n,
    // which makes 31 entries.
    const std::vector<double> block = poisson_lower_noncrossing_probability_n2(n, intensity, {}, 5);
    const std::vector<double> step = poisson_lower_noncrossing_probability_n2logn(n, intensity, {});
    ASSERT_EQ(block.size(), 31u);
    ASSERT_EQ(step.size(), 31u);
    PoissonPMFGenerator generator(n + 1);
    for (int k = 0; k <= n; ++k) {
        EXPECT_NEAR(block[k], generator.evaluate_pmf(intensity, k), 1e-16) << k;
        EXPECT_NEAR(step[k], generator.evaluate_pmf(intensity, k), 1e-16) << k;
    }
}

TEST(PoissonLowerNoncrossing, BlockSizesGiveTheSameVector) {
    std::mt19937_64 rng(7);
    const int n = 120;
    const Steps g = random_steps(rng, 90, true);
    const std::vector<double> step = poisson_lower_noncrossing_probability_n2logn(n, 150.0, g);
    // The sizes run from single steps up to n itself, including 7, which does not divide the 90
    // steps, and 120, which exceeds them.
    for (int jump_size : {1, 2, 7, 90, 120}) {
        const std::vector<double> block = poisson_lower_noncrossing_probability_n2(n, 150.0, g, jump_size);
        for (int k = 0; k <= n; ++k) EXPECT_NEAR(block[k], step[k], 1e-15) << jump_size << " " << k;
        // A path that ends with fewer than 90 events has crossed the lower boundary, so these
        // entries must be exactly zero, not merely small.
        for (int k = 0; k < 90; ++k) EXPECT_EQ(block[k], 0.0);
    }
}

TEST(PoissonLowerNoncrossingDeathTest, JumpSizeAboveN) {
    EXPECT_DEATH(poisson_lower_noncrossing_probability_n2(3, 1.0, {0.5}, 4), "jump_size <= n");
}
