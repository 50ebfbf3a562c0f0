#include "ks_boundaries.hpp"

#include <algorithm>

#include "boundary_file_writer.hpp"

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
