// One call of the two-sided engine on the continuous KS band d = sqrt(3/n) for each n given,
// with its wall time and the process's peak resident memory (run one n per process to read
// the memory of that n alone).
// Usage: ks_band_scale N [N ...]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <bandcore/two_sided_noncrossing_probability.hpp>
#include "ks_truths.hpp"
#include "peak_memory.hpp"

int main(int argc, char** argv) {
    std::printf("| n | seconds | peak MiB | p |\n|---|---|---|---|\n");
    for (int a = 1; a < argc; ++a) {
        const int n = std::atoi(argv[a]);
        const KSBand band = ks_band(n, std::sqrt(3.0 / n));
        const auto start = std::chrono::steady_clock::now();
        const double p = ecdf_noncrossing_probability(n, band.g_steps, band.h_steps, true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("| %d | %.3f | %.1f | %.17g |\n", n, seconds, peak_resident_mib(), p);
        std::fflush(stdout);
    }
}
