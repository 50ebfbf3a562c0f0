#include "ks_boundaries.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <bandcore/boundary_file_writer.hpp>
#include <bandcore/ks.hpp>

#include "distribution_functions.hpp"

const char* const boundary_crossing_file_name = "Boundary_Crossing_Time.txt";

int upperlowerbounds(double n, double q) { return upperlowerbounds(n, q, boundary_crossing_file_name); }

int upperlowerbounds(double n, double q, const std::string& path) {
    // g(t) = n (t - q) first exceeds j at t = j/n + q; h(t) = n (t + q) stays below j + 1
    // up to t = (j + 1)/n - q. Clamping keeps the steps in [0, 1].
    bandcore::BoundaryFileWriter writer(path);
    writer.write_lower(std::min(q, 1.0));
    for (int j = 1; j < n; ++j) writer.write_lower(std::min(j / n + q, 1.0));
    writer.start_upper_line();
    writer.write_upper(std::max(1 / n - q, 0.0));
    for (int j = 1; j < n; ++j) writer.write_upper(std::max((j + 1.0) / n - q, 0.0));
    writer.finish();
    return 0;
}

namespace {
// The jump bottoms F(s-) are taken this far left of the atoms (the tables' construction).
constexpr double jump_bottom_shift = 1e-11;

// Number of jumps of the table's distribution; 0 for a name outside the six.
int jump_count(const std::string& table) {
    if (table == "Table1" || table == "Table2") return 2;
    if (table == "Table3") return 4;
    if (table == "Table4") return 8;
    if (table == "Table5") return 16;
    if (table == "Table6") return 10;
    return 0;
}
}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): the tables' interface takes its lists by value.
int upperlowerbounds_discontinuous(std::vector<double> support, int n, double q, double epsilon, std::string table) {
    return upperlowerbounds_discontinuous(std::move(support), n, q, epsilon, table, boundary_crossing_file_name);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the tables' interface takes its lists by value.
int upperlowerbounds_discontinuous(std::vector<double> support, int n, double q, double epsilon,
                                   const std::string& table, const std::string& path) {
    const int k = jump_count(table);
    if (k == 0) return 0;

    // Jump j covers the probabilities from its bottom A[j] = F(s_j-) to its top B[j] = F(s_j).
    const std::vector<double> A = LeftMixDF(support, jump_bottom_shift, table);
    const std::vector<double> B = MixDF(support, table);
    if (static_cast<int>(std::min(A.size(), B.size())) < k) {
        throw std::runtime_error("The support of " + table + " needs " + std::to_string(k) + " distinct points, but " +
                                 std::to_string(B.size()) + " were given.");
    }

    // The library's band for these jumps: the first k, with the tables' bottoms.
    const bandcore::BoundarySteps band = bandcore::ks_band(n, q, std::vector<double>(A.begin(), A.begin() + k),
                                                           std::vector<double>(B.begin(), B.begin() + k), epsilon);
    bandcore::BoundaryFileWriter writer(path);
    for (double v : band.g_steps) writer.write_lower(v);
    writer.start_upper_line();
    for (double v : band.h_steps) writer.write_upper(v);
    writer.finish();
    return 0;
}
