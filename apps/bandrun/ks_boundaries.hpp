#ifndef BANDRUN_KS_BOUNDARIES_HPP
#define BANDRUN_KS_BOUNDARIES_HPP

#include <string>
#include <vector>

// The file every boundary builder writes, in the current working directory.
extern const char* const boundary_crossing_file_name;

// Writes the steps of the continuous KS band of half-width q for sample size n to
// "Boundary_Crossing_Time.txt": line 1 min(j/n + q, 1), line 2 max((j+1)/n - q, 0), for the
// whole numbers 0 <= j < n, each with 30 decimals. Returns 0; throws std::runtime_error naming
// the file when it cannot be written (a stale file would otherwise be read back).
int upperlowerbounds(double n, double q);
// The same, written to the boundary-functions file at `path`.
int upperlowerbounds(double n, double q, const std::string& path);

// The KS band of half-width q for the table's distribution F with jumps (see
// distribution_functions.hpp), written like upperlowerbounds. Each step starts from the
// continuous formula; a lower step inside a jump [F(s-), F(s)) is raised to F(s), an upper
// step inside (F(s-), F(s)] is lowered to F(s-). epsilon shifts the lower tests down and the
// upper tests up, so that exact hits on a jump end keep their continuous value. Only the first
// k distinct support points count (k = 2, 2, 4, 8, 16, 10 for "Table1" ... "Table6"); fewer is
// a std::runtime_error. Any other table name writes nothing. Returns 0.
int upperlowerbounds_discontinuous(std::vector<double> support, int n, double q, double epsilon, std::string table);
// The same, written to the boundary-functions file at `path`.
int upperlowerbounds_discontinuous(std::vector<double> support, int n, double q, double epsilon,
                                   const std::string& table, const std::string& path);

#endif
