#include "ks_boundaries.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "boundary_file_writer.hpp"
#include "distribution_functions.hpp"

const char* const boundary_crossing_file_name = "Boundary_Crossing_Time.txt";

int upperlowerbounds(double n, double q) {
    // g(t) = n (t - q) first exceeds j at t = j/n + q; h(t) = n (t + q) stays below j + 1
    // up to t = (j + 1)/n - q. Clamping keeps the steps in [0, 1].
    BoundaryFileWriter writer(boundary_crossing_file_name);
    writer.write_lower(std::min(q, 1.0));
    for (int j = 1; j < n; ++j) writer.write_lower(std::min(j / n + q, 1.0));
    writer.start_upper_line();
    writer.write_upper(std::max(1 / n - q, 0.0));
    for (int j = 1; j < n; ++j) writer.write_upper(std::max((j + 1.0) / n - q, 0.0));
    writer.finish();
    return 0;
}

namespace {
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

int upperlowerbounds_discontinuous(std::vector<double> support, int n, double q, double epsilon, std::string table) {
    const int k = jump_count(table);
    if (k == 0) return 0;

    // Jump j covers the probabilities from its bottom A[j] = F(s_j-) to its top B[j] = F(s_j).
    const std::vector<double> A = LeftMixDF(support, 1e-11, table);
    const std::vector<double> B = MixDF(support, table);
    if (static_cast<int>(std::min(A.size(), B.size())) < k) {
        throw std::runtime_error("The support of " + table + " needs " + std::to_string(k) +
                                 " distinct points, but " + std::to_string(B.size()) + " were given.");
    }

    const double N = n;
    const double K = (q - epsilon) * N;
    BoundaryFileWriter writer(boundary_crossing_file_name);
    for (int i = 0; i == 0 || i < n; ++i) {
        // Lower step: tested epsilon below its continuous value, half-open [A, B).
        const double x = (i + K) / N;
        double v = i == 0 ? q : i / N + q;
        if (x < 0 || std::isnan(x)) {
            v = 0;
        } else {
            for (int j = 0; j < k; ++j) {
                if (A[j] <= x && x < B[j]) {
                    v = B[j];
                    break;
                }
            }
        }
        writer.write_lower(std::min(v, 1.0));
    }
    writer.start_upper_line();
    for (int i = 0; i == 0 || i < n; ++i) {
        // Upper step: tested epsilon above its continuous value, half-open (A, B].
        const double y = (i + 1.0) / N - q;
        const double z = y + epsilon;
        double v = y;
        if (z <= 0 || std::isnan(z)) {
            v = 0;
        } else {
            for (int j = 0; j < k; ++j) {
                if (A[j] < z && z <= B[j]) {
                    v = A[j];
                    break;
                }
            }
        }
        writer.write_upper(std::max(v, 0.0));
    }
    writer.finish();
    return 0;
}
