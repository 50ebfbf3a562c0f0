// Engine calls on the continuous KS band d = sqrt(3/n) for each n given, with the median wall
// time and the process's peak resident memory (run one n per process to read the memory of
// that n alone).
// Usage: ks_band_scale [--engine=block|stepwise|reference] [--wanted=p|both|crossing]
//                      [--repeat=R] [--rate=L] [--c=C] [--threads=T] [--fastest] N [N ...]
//   block     the fast engine as ecdf_noncrossing_probability runs it (blocks of bounds);
//   stepwise  the fast engine with one banded sum per bound;
//   reference the plain algorithm with FFT;
//   wanted    p alone, p and 1 - p from one run, or 1 - p alone (fast engines only);
//   rate      the block engine's block rate (0: automatic);
//   c         the band d = C / sqrt(n) instead (default sqrt(3));
//   threads   the block engine's threads (default 0: the library's choice for one call);
//   fastest   the shortest of the R times instead of their median: on a shared machine the
//             run least slowed by other jobs, for comparing two versions run by run.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <bandcore/two_sided_noncrossing_probability.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>
#include "ks_truths.hpp"
#include "peak_memory.hpp"
#include "two_sided/two_sided_engine.hpp"

using bandcore::detail::TwoSidedEngineOptions;
using bandcore::detail::TwoSidedMethod;

int main(int argc, char** argv) {
    std::string engine = "block", wanted = "p";
    int repeat = 1;
    bool fastest = false;
    double rate = 0;
    int threads = 0;
    double c = std::sqrt(3.0);
    std::vector<int> sizes;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.rfind("--engine=", 0) == 0) {
            engine = arg.substr(9);
        } else if (arg.rfind("--wanted=", 0) == 0) {
            wanted = arg.substr(9);
        } else if (arg.rfind("--repeat=", 0) == 0) {
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--c=", 0) == 0) {
            c = std::atof(arg.c_str() + 4);
        } else if (arg.rfind("--threads=", 0) == 0) {
            threads = std::atoi(arg.c_str() + 10);
        } else if (arg == "--fastest") {
            fastest = true;
        } else if (arg.rfind("--rate=", 0) == 0) {
            rate = std::atof(arg.c_str() + 7);
        } else {
            sizes.push_back(std::atoi(arg.c_str()));
        }
    }
    TwoSidedEngineOptions options;
    options.method = engine == "stepwise" ? TwoSidedMethod::stepwise : TwoSidedMethod::block;
    options.block_rate = rate;
    options.threads = threads;
    const bandcore::detail::EcdfWanted what = wanted == "both"       ? bandcore::detail::EcdfWanted::both
                                              : wanted == "crossing" ? bandcore::detail::EcdfWanted::crossing
                                                                     : bandcore::detail::EcdfWanted::noncrossing;
    std::printf("| n | engine | wanted | seconds | peak MiB | p | 1 - p |\n|---|---|---|---|---|---|---|\n");
    for (const int n : sizes) {
        const KSBand band = ks_band(n, c / std::sqrt(n));
        std::vector<double> seconds;
        bandcore::BandProbability result;
        for (int r = 0; r < repeat; ++r) {
            const auto start = std::chrono::steady_clock::now();
            if (engine == "reference") {
                result.noncrossing = ecdf_noncrossing_probability_reference(n, band.g_steps, band.h_steps, true);
                result.crossing = 1 - result.noncrossing;
            } else {
                result = bandcore::detail::ecdf_probabilities(n, band.g_steps, band.h_steps, what, options);
            }
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(seconds.begin(), seconds.end());
        std::printf("| %d | %s | %s | %.4f | %.1f | %.17g | %.17g |\n", n, engine.c_str(), wanted.c_str(),
                    fastest ? seconds.front() : seconds[seconds.size() / 2], peak_resident_mib(), result.noncrossing,
                    result.crossing);
        std::fflush(stdout);
    }
}
