// Small KS tails of a continuous F: the public ks_sf (the one-sided sums where they certify the
// tail) beside the two-sided engine on the same band (band_statistic_sf, the path ks_sf took
// before), median wall times and the relative difference of the two p-values.
// Usage: ks_tail_scale [--repeat=R] [--engine-repeat=E] [--threads=T] [--alternative=A]
//                      N:LAMBDA [N:LAMBDA ...]
//   d = LAMBDA / sqrt(N); T: the threads of one call (0: every CPU); A: two-sided, greater, less;
//   E = 0 skips the engine (at n = 10^7 one engine call takes seconds to minutes).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <bandcore/band_statistic.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/workers.hpp>
#include "median_time.hpp"

int main(int argc, char** argv) {
    int repeat = 5, engine_repeat = 1, threads = 1;
    bandcore::Alternative alternative = bandcore::Alternative::two_sided;
    std::vector<std::pair<int, double>> cases;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.rfind("--repeat=", 0) == 0) {
            repeat = std::max(1, std::atoi(arg.c_str() + 9));
        } else if (arg.rfind("--engine-repeat=", 0) == 0) {
            engine_repeat = std::atoi(arg.c_str() + 16);
        } else if (arg.rfind("--threads=", 0) == 0) {
            threads = std::atoi(arg.c_str() + 10);
        } else if (arg.rfind("--alternative=", 0) == 0) {
            alternative = bandcore::parse_alternative(arg.substr(14));
        } else if (const auto colon = arg.find(':'); colon != std::string::npos) {
            cases.emplace_back(std::atoi(arg.substr(0, colon).c_str()), std::atof(arg.substr(colon + 1).c_str()));
        } else {
            std::fprintf(stderr, "unknown argument '%s'\n", arg.c_str());
            return 2;
        }
    }
    if (cases.empty()) {
        std::fprintf(stderr, "usage: ks_tail_scale [--repeat=R] [--engine-repeat=E] [--threads=T] N:LAMBDA ...\n");
        return 2;
    }
    bandcore::set_single_call_workers(threads);
    const bandcore::Distribution F = bandcore::Distribution::parse("normal:0,1");
    std::printf("| n | d | alternative | threads | ks_sf ms | p | engine ms | engine p | relative difference |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const auto& [n, lambda] : cases) {
        const double d = lambda / std::sqrt(static_cast<double>(n));
        double p = 0, engine = 0;
        const double seconds = median_seconds(repeat, [&] { p = bandcore::ks_sf(n, d, F, alternative); });
        std::string engine_ms = "", engine_p = "", difference = "";
        if (engine_repeat > 0) {
            const double engine_seconds = median_seconds(engine_repeat, [&] {
                engine = bandcore::band_statistic_sf(bandcore::KsBandStatistic(alternative), n, d, F);
            });
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.1f", 1e3 * engine_seconds);
            engine_ms = buffer;
            std::snprintf(buffer, sizeof buffer, "%.17g", engine);
            engine_p = buffer;
            std::snprintf(buffer, sizeof buffer, "%.1e", p / engine - 1);
            difference = buffer;
        }
        std::printf("| %d | %.6g | %s | %d | %.2f | %.17g | %s | %s | %s |\n", n, d, bandcore::to_string(alternative),
                    threads, 1e3 * seconds, p, engine_ms.c_str(), engine_p.c_str(), difference.c_str());
    }
    return 0;
}
