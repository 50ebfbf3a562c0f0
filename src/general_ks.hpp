#ifndef BANDPROB_GENERAL_KS_HPP
#define BANDPROB_GENERAL_KS_HPP

#include <string>
#include <vector>

#include "hypothesised_distribution.hpp"

// The KS band of half-width d for n samples from F, as boundary steps on the probability scale:
// the continuous band with every step that falls inside a jump of F moved to that jump's end
// (the construction of the tables, for any list of jumps). P(D_n >= d) is the probability that
// the empirical CDF of n uniforms leaves this band.
struct BoundarySteps {
    std::vector<double> g_steps, h_steps;
};
BoundarySteps ks_band_for(int n, double d, const HypothesisedDistribution& F);

// D_n = sup |F_n - F| of the sample against F, taken at the distinct sample values and just to
// their left (left limits of both F_n and F count).
double ks_statistic(std::vector<double> sample, const HypothesisedDistribution& F);

// Reads a sample: numbers separated by white space or commas, '#' starts a comment. Throws
// std::invalid_argument naming the file and line of the first bad entry.
std::vector<double> read_sample_file(const std::string& path);

#endif
