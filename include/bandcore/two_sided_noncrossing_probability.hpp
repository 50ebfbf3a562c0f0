#ifndef BANDCORE_TWO_SIDED_NONCROSSING_PROBABILITY_HPP
#define BANDCORE_TWO_SIDED_NONCROSSING_PROBABILITY_HPP

#include <vector>

// Boundary steps (both lists non-decreasing, in [0, 1]):
//   g_steps[i] = inf{t : g(t) > i}     from there on the count must be at least i + 1;
//   h_steps[i] = sup{t : h(t) < i + 1} up to there the count may be at most i.
// An empty g_steps means no lower boundary.

// P(g(t) < n F_n(t) < h(t) for all t in [0, 1]) for n uniform samples. An empty h_steps means
// no upper boundary; steps of h_steps beyond the n-th are ignored. Boundaries that cross print
// a notice and give 0; a list that cannot fit n samples throws std::runtime_error.
// The result carries at least 13 correct significant digits (measured: 14 up to n = 10^5).
// Every step is a direct sum over the Poisson terms that matter, so use_fft = false ("no FFT")
// holds whatever is passed; the parameter selects the FFT in the reference path.
double ecdf_noncrossing_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                    bool use_fft);

// Entry k: P(the Poisson process of the given intensity stays strictly between g and h on
// [0, 1] and has k points at 1), k = 0 .. h_steps.size(). Empty when the boundaries cross.
std::vector<double> poisson_process_noncrossing_probability(double intensity, const std::vector<double>& g_steps,
                                                            const std::vector<double>& h_steps, bool use_fft);

// The crossing probability 1 - P(g < n F_n < h on [0, 1]), computed as a sum of positive
// terms (first crossings of the lower and of the upper boundary), so that it keeps its full
// relative precision however small it is, where 1 - ecdf_noncrossing_probability cancels.
// Direct sums only. Boundaries that cross print their notice and give 1; lists that cannot fit
// n samples throw as ecdf_noncrossing_probability does.
double ecdf_crossing_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps);

// Both at once, from one run of the engine: p as ecdf_noncrossing_probability computes it (by
// direct sums) and the crossing probability as ecdf_crossing_probability does.
struct EcdfProbabilities {
    double noncrossing;
    double crossing;
};
EcdfProbabilities ecdf_noncrossing_and_crossing_probability(int n, const std::vector<double>& g_steps,
                                                            const std::vector<double>& h_steps);

// P(the Poisson process of the given intensity leaves the band somewhere on [0, 1]), as a sum
// of positive terms; an empty h_steps admits no point at all, as for the non-crossing vector.
double poisson_process_crossing_probability(double intensity, const std::vector<double>& g_steps,
                                            const std::vector<double>& h_steps);

// Calls ecdf_noncrossing_probability num_repetitions times and discards the results (timing aid).
void ecdf_noncrossing_probability_loop(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                       bool use_fft, int num_repetitions);

#endif
