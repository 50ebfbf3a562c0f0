#ifndef BANDCORE_BENCH_TWO_SIDED_CASES_HPP
#define BANDCORE_BENCH_TWO_SIDED_CASES_HPP

#include <string>
#include <vector>

// The boundaries the benchmarks time: continuous KS bands (as upperlowerbounds builds them)
// and the bands of two discontinuous tables (as upperlowerbounds_discontinuous builds them).
struct TwoSidedCase {
    std::string name;
    int n;
    std::vector<double> g_steps, h_steps;
};

// Index 0 .. case_count()-1, in a fixed order.
int two_sided_case_count();
TwoSidedCase two_sided_case(int index);

#endif
