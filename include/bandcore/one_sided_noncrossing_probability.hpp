#ifndef BANDCORE_ONE_SIDED_NONCROSSING_PROBABILITY_HPP
#define BANDCORE_ONE_SIDED_NONCROSSING_PROBABILITY_HPP

#include <vector>

// P(the (i+1)-th smallest of n uniforms lies above h_steps[i] for i = 0 .. n-1): the empirical
// CDF never reaches the upper boundary. Only the first n steps count; fewer than n steps, or a
// negative n, throw std::runtime_error.
double ecdf_upper_noncrossing_probability(int n, const std::vector<double>& h_steps);

// P(the (i+1)-th smallest of n uniforms lies below g_steps[i] for every step): the empirical
// CDF stays above the lower boundary. More than n steps throw std::runtime_error.
double ecdf_lower_noncrossing_probability(int n, const std::vector<double>& g_steps);

#endif
