// A program outside the project that uses the installed library.
#include <bandcore/bandcore_version.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>

#include <cmath>
#include <cstdio>

int main() {
    // One sample that must lie in (0.25, 0.75]: probability 1/2.
    const double p = ecdf_noncrossing_probability(1, {0.75}, {0.25}, true);
    std::printf("bandcore %s: p = %.17g\n", BANDCORE_VERSION, p);
    return std::fabs(p - 0.5) < 1e-15 ? 0 : 1;
}
