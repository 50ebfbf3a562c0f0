#ifndef BANDCORE_SBC_HPP
#define BANDCORE_SBC_HPP

#include <vector>

#include <bandcore/ell_band.hpp>
#include <bandcore/workers.hpp>

// Simulation-based calibration (Talts, Betancourt, Simpson, Vehtari and Gelman 2018): the rank
// of each parameter's true value among L posterior draws is uniform on 0 .. L when the
// sampler is right. Each parameter's ranks are tested against the discrete uniform F on
// 0 .. L by the two-sided ell statistic over F's atoms (its exact p-value, <sup_statistics.hpp>),
// and the band of pointwise levels with exact simultaneous level 1 - alpha at the same points
// (<ell_band.hpp>) is the one to draw: a parameter's rank ECDF leaves it exactly when its
// p-value is <= alpha.

namespace bandcore {

struct SbcResult {
    int max_rank = 0;                // L
    int simulations = 0;             // the ranks of each parameter (one band for all)
    std::vector<double> statistics;  // per parameter: the ell statistic
    std::vector<double> pvalues;     // and its exact p-value
    std::vector<bool> underflow;     // the p-value below the smallest normal double, reported as 0
    // Per parameter: the counts of ranks <= k at the band's points F(k) = (k + 1) / (L + 1),
    // k = 0 .. L (the last, F = 1, bounds nothing), beside band.lower and band.upper.
    std::vector<std::vector<int>> counts;
    EllBand band;
};

// ranks[p]: the ranks of parameter p, whole numbers in 0 .. max_rank, the same number for
// every parameter (max_rank >= 1, 0 < alpha < 1); anything else is an input error. The tests run
// on `workers` threads (<bandcore/workers.hpp>), equal statistics sharing one band.
SbcResult sbc_test(const std::vector<std::vector<double>>& ranks, int max_rank, double alpha = 0.05,
                   int workers = default_workers);

}  // namespace bandcore

#endif
