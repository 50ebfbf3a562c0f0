/*
 * Times a callable by running it repeatedly on a monotonic clock and sorting the durations, so one
 * slow run hardly shifts the result.
 */
#ifndef BANDCORE_BENCH_MEDIAN_TIME_HPP
#define BANDCORE_BENCH_MEDIAN_TIME_HPP

#include <algorithm>
#include <chrono>
#include <vector>

// The median wall time of `repeats` runs of run(), in seconds.
template <typename Run>
double median_seconds(int repeats, Run&& run) {
    std::vector<double> seconds;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    // An even count gives the upper middle time: 4 runs pick index 2. Needs repeats >= 1.
    return seconds[seconds.size() / 2];
}

#endif
