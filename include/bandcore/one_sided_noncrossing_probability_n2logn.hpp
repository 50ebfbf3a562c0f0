#ifndef BANDCORE_ONE_SIDED_NONCROSSING_PROBABILITY_N2LOGN_HPP
#define BANDCORE_ONE_SIDED_NONCROSSING_PROBABILITY_N2LOGN_HPP

#include <vector>

// Entry k (k = 0 .. n): P(a Poisson process of the given intensity has more than i points at
// g_steps[i] for every step i, and exactly k points at 1), by one convolution per step.
// Needs at most n steps.
std::vector<double> poisson_lower_noncrossing_probability_n2logn(int n, double intensity,
                                                                 const std::vector<double>& g_steps);

// The ECDF lower-boundary probability step by step; more than n steps throw.
double ecdf_lower_noncrossing_probability_n2logn(int n, const std::vector<double>& g_steps);

// The ECDF upper-boundary probability by reflection; only the first n steps count; fewer than
// n steps throw.
double ecdf_upper_noncrossing_probability_n2logn(int n, const std::vector<double>& h_steps);

#endif
