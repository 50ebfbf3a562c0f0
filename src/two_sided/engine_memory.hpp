#ifndef BANDCORE_ENGINE_MEMORY_HPP
#define BANDCORE_ENGINE_MEMORY_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/memory_budget.hpp"

// The memory of the two-sided engine, known before it is taken: an estimate from the size of
// the problem. The process's budget that large calls hold it from is runtime/memory_budget.hpp.

namespace bandcore::detail {

// The most memory, in bytes, a run of the two-sided engine takes for g_count lower and h_count
// upper steps at this intensity (n for the ECDF of n samples), with the certification's
// retries down to the last one, which keeps every term: the merged bounds and their sort, the
// two count vectors, the results of two runs, the strips of the blocks, and the three caches of
// Poisson bands. The bands' bound holds for any placement of the steps (see the definition);
// uncapped_bands is for the plain crossing probability of a Poisson process, whose bands are
// not cut at the largest count.
std::uint64_t two_sided_engine_bytes(double intensity, std::size_t g_count, std::size_t h_count,
                                     bool uncapped_bands = false);

// The same for the ECDF of n samples with g_count lower steps, as the namespaced interface and the
// programs' entry points run it: the n upper steps copied for the engine, and the engine.
inline std::uint64_t ecdf_engine_bytes(int n, std::size_t g_count) {
    const auto count = static_cast<std::size_t>(n > 0 ? n : 0);
    return two_sided_engine_bytes(count, std::min(g_count, count), count) + 8 * std::uint64_t{count};
}

// A Kolmogorov-Smirnov probability for n samples from an F with `jumps` jumps: the band's n
// lower and n upper steps with their low parts (and the lists of the jumps' ends and their low
// parts the band is built from), and the engine's run on them.
inline std::uint64_t ks_engine_bytes(int n, std::size_t jumps) {
    const auto count = static_cast<std::size_t>(n > 0 ? n : 0);
    return ecdf_engine_bytes(n, count) + 32 * std::uint64_t{count} + 32 * std::uint64_t{jumps};
}

// "a Poisson process of intensity 1e+09 with 12 upper steps": the Poisson problem in a refusal.
std::string poisson_problem(double intensity, std::size_t h_count);

}  // namespace bandcore::detail

#endif
