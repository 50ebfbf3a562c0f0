#ifndef BANDRUN_KS_BOUNDARIES_HPP
#define BANDRUN_KS_BOUNDARIES_HPP

#include <string>

// The file every boundary builder writes, in the current working directory.
extern const char* const boundary_crossing_file_name;

// Writes the steps of the continuous KS band of half-width q for sample size n to
// "Boundary_Crossing_Time.txt": line 1 min(j/n + q, 1), line 2 max((j+1)/n - q, 0), for the
// whole numbers 0 <= j < n, each with 30 decimals. Returns 0; throws std::runtime_error naming
// the file when it cannot be written (a stale file would otherwise be read back).
int upperlowerbounds(double n, double q);

#endif
