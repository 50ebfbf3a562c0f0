#ifndef BANDCORE_ONE_SIDED_NONCROSSING_PROBABILITY_N2_HPP
#define BANDCORE_ONE_SIDED_NONCROSSING_PROBABILITY_N2_HPP

#include <vector>

// Entry k (k = 0 .. n): P(a Poisson process of the given intensity has more than i points at
// g_steps[i] for every step i, and exactly k points at 1). Steps are taken in blocks of up to
// jump_size: one long convolution carries the distribution across a block and a short
// correction removes the paths that cross inside it. Needs at most n steps, jump_size <= n
// (asserted) and jump_size >= 1 for a non-empty list.
std::vector<double> poisson_lower_noncrossing_probability_n2(int n, double intensity,
                                                             const std::vector<double>& g_steps, int jump_size);

// The ECDF lower-boundary probability by the block method (see
// ecdf_lower_noncrossing_probability for its meaning); more than n steps throw.
double ecdf_lower_noncrossing_probability_n2(int n, const std::vector<double>& g_steps);

// The ECDF upper-boundary probability by reflection through the lower routine; only the first
// n steps count; fewer than n steps throw.
double ecdf_upper_noncrossing_probability_n2(int n, const std::vector<double>& h_steps);

#endif
