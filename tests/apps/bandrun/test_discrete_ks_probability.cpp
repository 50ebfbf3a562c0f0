// End-to-end meaning of the discontinuous KS band: for a purely discrete F, 1 - p of the engine
// on the built boundaries must equal P(D_n >= q), computed here exactly from the multinomial
// distribution of the counts at the atoms.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include <bandcore/boundary_functions_file.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>
#include "discrete_ks_truth.hpp"
#include "in_temp_working_directory.hpp"
#include "ks_boundaries.hpp"
#include "temp_directory.hpp"

namespace {
class DiscreteKSProbability : public InTempWorkingDirectory {
protected:
    double engine_tail(const std::vector<double>& atoms, int n, double q, const char* table) {
        upperlowerbounds_discontinuous(atoms, n, q, 1e-10, table);
        const auto [g, h] = read_boundaries_file("Boundary_Crossing_Time.txt");
        verify_boundary_is_valid(g);
        verify_boundary_is_valid(h);
        return 1 - ecdf_noncrossing_probability(n, g, h, true);
    }
};
}  // namespace

TEST_F(DiscreteKSProbability, BinomialThreeHalfAtTwentyFive) {
    const std::vector<int> weights = {1, 3, 3, 1};  // Binomial(3, 0.5) in eighths
    for (double q : {0.6, 0.4, 0.2, 0.1, 0.04, 0.02}) {
        const long double truth = discrete_ks_tail(25, weights, static_cast<int>(std::lround(8 * 25 * q)));
        EXPECT_NEAR(engine_tail({0, 1, 2, 3}, 25, q, "Table3"), static_cast<double>(truth), 1e-13) << q;
    }
}

TEST_F(DiscreteKSProbability, TiesCountAsReachingTheStatistic) {
    // With n = 8 and eighths, n F_j is whole and |C_j - n F_j| = n q happens with positive probability.
    const std::vector<int> binomial = {1, 3, 3, 1};
    for (double q : {0.125, 0.25, 0.375, 0.5}) {
        const long double truth = discrete_ks_tail(8, binomial, static_cast<int>(std::lround(8 * 8 * q)));
        EXPECT_NEAR(engine_tail({0, 1, 2, 3}, 8, q, "Table3"), static_cast<double>(truth), 1e-14) << q;
    }
    // Discrete uniform on 1..10 with n = 10: tenths, ties again.
    const std::vector<int> uniform(10, 1);
    for (double q : {0.2, 0.3}) {
        const long double truth = discrete_ks_tail(10, uniform, static_cast<int>(std::lround(10 * 10 * q)));
        EXPECT_NEAR(engine_tail({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, q, "Table6"), static_cast<double>(truth), 1e-14)
            << q;
    }
}
