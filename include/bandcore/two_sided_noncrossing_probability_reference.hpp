#ifndef BANDCORE_TWO_SIDED_NONCROSSING_PROBABILITY_REFERENCE_HPP
#define BANDCORE_TWO_SIDED_NONCROSSING_PROBABILITY_REFERENCE_HPP

#include <vector>

// The plain two-sided recursion, kept as the reference for the fast engine: every bound
// convolves the whole window with the whole Poisson PMF of its length, directly (use_fft
// false: the exhaustive direct sum) or by FFT from 80 elements on. Same meaning, messages and
// errors as ecdf_noncrossing_probability and poisson_process_noncrossing_probability.
double ecdf_noncrossing_probability_reference(int n, const std::vector<double>& g_steps,
                                              const std::vector<double>& h_steps, bool use_fft);

std::vector<double> poisson_process_noncrossing_probability_reference(double intensity,
                                                                      const std::vector<double>& g_steps,
                                                                      const std::vector<double>& h_steps, bool use_fft);

#endif
