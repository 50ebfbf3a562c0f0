// Simulation-based calibration: the ell test of each parameter's ranks against the discrete
// uniform F, as one batch, and the band of the rank ECDFs.

#include <bandcore/sbc.hpp>

#include <cmath>
#include <string>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>

namespace bandcore {
namespace {
// Every check runs before a law is computed, and the rest of sbc_test leans on them: a first
// parameter exists, all parameters have the same nonzero number of ranks, and each rank can serve
// as a histogram index. Messages count parameters from 1.
void check_ranks(const std::vector<std::vector<double>>& ranks, int max_rank) {
    if (max_rank < 1 || max_rank >= max_ks_n) {
        throw input_error("the largest rank L must lie in 1 .. " + std::to_string(max_ks_n - 1));
    }
    if (ranks.empty()) throw input_error("no parameter's ranks given");
    const std::size_t simulations = ranks.front().size();
    if (simulations == 0) throw input_error("the ranks of parameter 1 are empty");
    for (std::size_t p = 0; p < ranks.size(); ++p) {
        if (ranks[p].size() != simulations) {
            throw input_error("parameter " + std::to_string(p + 1) + " has " + std::to_string(ranks[p].size()) +
                              " ranks, parameter 1 " + std::to_string(simulations) + ": every parameter needs as many");
        }
        for (double r : ranks[p]) {
            // The condition is negated so that NaN, for which each comparison is false, is refused
            // too. Infinity fails the upper bound, and 2.5 fails the floor test.
            if (!(r >= 0 && r <= max_rank && std::floor(r) == r)) {
                throw input_error("parameter " + std::to_string(p + 1) + " has the rank " + std::to_string(r) +
                                  ", not a whole number in 0 .. " + std::to_string(max_rank));
            }
        }
    }
}
}  // namespace

SbcResult sbc_test(const std::vector<std::vector<double>>& ranks, int max_rank, double alpha, int workers) {
    check_ranks(ranks, max_rank);
    SbcResult result;
    result.max_rank = max_rank;
    result.simulations = static_cast<int>(ranks.front().size());
    if (result.simulations > max_ks_n) {
        throw input_error("more than " + std::to_string(max_ks_n) + " simulations a parameter");
    }
    const Distribution F = Distribution::parse("discrete-uniform:0," + std::to_string(max_rank));
    // One band serves all parameters, since they share F and the number of simulations.
    result.band = ell_band(result.simulations, alpha, F);
    const std::vector<SupTestResult> tests =
        sup_test_batch(ranks, F, SupStatistic::equal_local_levels, workers, Alternative::two_sided);
    for (std::size_t p = 0; p < ranks.size(); ++p) {
        result.statistics.push_back(tests[p].statistic);
        result.pvalues.push_back(tests[p].pvalue);
        result.underflow.push_back(tests[p].underflow);
        std::vector<int> histogram(static_cast<std::size_t>(max_rank) + 1, 0);
        // The cast loses nothing: check_ranks let through only whole numbers in 0 .. max_rank, and
        // the histogram has max_rank + 1 cells.
        for (double r : ranks[p]) ++histogram[static_cast<std::size_t>(r)];
        std::vector<int> counts;
        int below = 0;
        // The running sum makes counts[k] the number of ranks <= k, in step with band.points. With
        // max_rank 3, the ranks 0, 2, 2, 3 give the histogram 1, 0, 2, 1 and the counts 1, 1, 3,
        // 4. The band may have no more points than the histogram has cells.
        for (std::size_t k = 0; k < result.band.points.size(); ++k) counts.push_back(below += histogram[k]);
        result.counts.push_back(counts);
    }
    return result;
}

}  // namespace bandcore
