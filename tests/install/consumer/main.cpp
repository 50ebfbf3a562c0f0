// A program outside the project that uses the installed library: the programs' entry point and
// the namespaced KS interface.
#include <bandcore/bandcore.hpp>

#include <cmath>
#include <cstdio>

int main() {
    // One sample that must lie in (0.25, 0.75]: probability 1/2.
    const double p = ecdf_noncrossing_probability(1, {0.75}, {0.25}, true);
    // D_1 = max(U, 1 - U) >= 0.7 with probability 2 (1 - 0.7) for any continuous F.
    const double tail = bandcore::ks_sf(1, 0.7, bandcore::Distribution::parse("normal:0,1"));
    std::printf("bandcore %s: p = %.17g, P(D_1 >= 0.7) = %.17g\n", BANDCORE_VERSION, p, tail);
    return std::fabs(p - 0.5) < 1e-15 && std::fabs(tail - 0.6) < 1e-15 ? 0 : 1;
}
