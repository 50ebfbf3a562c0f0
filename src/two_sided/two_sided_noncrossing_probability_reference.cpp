// The two-sided recursion over Poisson probabilities: the count distribution is carried from
// one boundary step to the next by a convolution with the Poisson PMF of the gap, the counts
// a step rules out are dropped, and the ECDF probability is the Poisson one conditioned on n
// points at 1. A. Moscovich and B. Nadler (2017), "Fast calculation of boundary crossing
// probabilities for Poisson processes", Statistics & Probability Letters 123, 177-182.

#include <bandcore/two_sided_noncrossing_probability_reference.hpp>

#include <cassert>
#include <utility>

#include "numerics/aligned_array.hpp"
#include "numerics/fftwconvolver.hpp"
#include "numerics/poisson_pmf.hpp"
#include "runtime/cancel_poll.hpp"
#include "two_sided/ecdf_conditioning.hpp"
#include "two_sided/merged_bounds.hpp"

using bandcore::detail::AlignedArray;
using bandcore::detail::Bound;
using bandcore::detail::boundaries_cross;
using bandcore::detail::convolve_same_size_naive;
using bandcore::detail::ecdf_upper_steps_for;
using bandcore::detail::END;
using bandcore::detail::FFTWConvolver;
using bandcore::detail::G_STEP;
using bandcore::detail::H_STEP;
using bandcore::detail::join_all_bounds;
using bandcore::detail::poisson_pmf;
using bandcore::detail::PoissonPMFGenerator;

std::vector<double> poisson_process_noncrossing_probability_reference(double intensity,
                                                                      const std::vector<double>& g_steps,
                                                                      const std::vector<double>& h_steps,
                                                                      bool use_fft) {
    if (boundaries_cross(g_steps, h_steps)) return {};

    const std::vector<Bound> bounds = join_all_bounds(g_steps, h_steps);
    const int m = static_cast<int>(h_steps.size()) + 1;

    // Count distribution over 0 .. m-1; the two vectors alternate as source and destination.
    std::vector<double> buffer_a(m, 0.0), buffer_b(m, 0.0);
    buffer_a[0] = 1;
    double* source = buffer_a.data();
    double* destination = buffer_b.data();

    FFTWConvolver convolver(m);
    PoissonPMFGenerator pmf_generator(m);
    AlignedArray<double> pmf(m);

    // Admissible counts are lo .. hi; outside the window both vectors hold 0.
    int lo = 0, hi = 0;
    double prev = 0.0;
    const bandcore::detail::CancelPoll poll;
    for (const Bound& b : bounds) {
        poll();
        const int len = hi - lo + 1;
        const double lambda = (b.location - prev) * intensity;
        pmf_generator.compute_pmf(len, lambda, pmf.get());
        if (use_fft) {
            convolver.convolve_same_size(len, pmf.get(), source + lo, destination + lo);
        } else {
            convolve_same_size_naive(len, pmf.get(), source + lo, destination + lo);
        }

        const int tag = b.tag;
        if (tag == END) break;
        if (tag == G_STEP) {
            // Count lo is no longer admissible: its probability leaves.
            source[lo] = 0;
            destination[lo] = 0;
            ++lo;
        } else if (tag == H_STEP) {
            // Count hi + 1 becomes admissible; nothing has reached it yet.
            ++hi;
            source[hi] = 0;
            destination[hi] = 0;
        } else {
            assert(tag == END);
        }
        prev = b.location;
        std::swap(source, destination);
    }
    return std::vector<double>(destination, destination + m);
}

double ecdf_noncrossing_probability_reference(int n, const std::vector<double>& g_steps,
                                              const std::vector<double>& h_steps, bool use_fft) {
    std::vector<double> h_n;
    if (!ecdf_upper_steps_for(n, g_steps, h_steps, h_n)) return 0;
    const std::vector<double> probs = poisson_process_noncrossing_probability_reference(n, g_steps, h_n, use_fft);
    if (probs.empty()) return 0;
    // A Poisson process of intensity n conditioned on n points at 1 is the ECDF process.
    return probs[n] / poisson_pmf(n, n);
}
