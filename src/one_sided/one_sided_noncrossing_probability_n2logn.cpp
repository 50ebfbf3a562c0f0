// The one-sided Poisson recursion step by step, one FFT convolution per step, O(n^2 log n)
// (Moscovich and Nadler 2017, "Fast calculation of boundary crossing probabilities for
// Poisson processes").

#include <bandcore/one_sided_noncrossing_probability_n2logn.hpp>

#include "numerics/aligned_array.hpp"
#include "numerics/clamped_probability.hpp"
#include "numerics/double_buffer.hpp"
#include "numerics/fftwconvolver.hpp"
#include "numerics/poisson_pmf.hpp"
#include "one_sided/one_sided_messages.hpp"
#include "runtime/cancel_poll.hpp"

using bandcore::detail::AlignedArray;
using bandcore::detail::DoubleBuffer;
using bandcore::detail::FFTWConvolver;
using bandcore::detail::poisson_pmf;
using bandcore::detail::PoissonPMFGenerator;
using bandcore::detail::reflect_upper_steps;
using bandcore::detail::throw_lower_boundary_error;
using bandcore::detail::throw_upper_boundary_error;

std::vector<double> poisson_lower_noncrossing_probability_n2logn(int n, double intensity,
                                                                 const std::vector<double>& g_steps) {
    const int c = static_cast<int>(g_steps.size());
    DoubleBuffer<double> buffers(n + 1, 0.0);
    buffers.get_src()[0] = 1;
    FFTWConvolver convolver(n + 1);
    AlignedArray<double> pmf(n + 1);
    PoissonPMFGenerator pmf_generator(n + 1);

    double t = 0;
    const bandcore::detail::CancelPoll poll;
    for (int i = 0; i < c; ++i) {
        poll();
        double* src = buffers.get_src().data();
        double* dest = buffers.get_dest().data();
        // Counts below i are already 0 in both vectors and are skipped.
        pmf_generator.compute_pmf(n + 1 - i, intensity * (g_steps[i] - t), pmf.get());
        convolver.convolve_same_size(n + 1 - i, pmf.get(), src + i, dest + i);
        // At g_steps[i] the process must have more than i points.
        dest[i] = 0;
        src[i] = 0;
        t = g_steps[i];
        buffers.flip();
    }
    double* src = buffers.get_src().data();
    double* dest = buffers.get_dest().data();
    pmf_generator.compute_pmf(n + 1 - c, intensity * (1 - t), pmf.get());
    convolver.convolve_same_size(n + 1 - c, pmf.get(), src + c, dest + c);
    return buffers.get_dest();
}

double ecdf_lower_noncrossing_probability_n2logn(int n, const std::vector<double>& g_steps) {
    if (static_cast<int>(g_steps.size()) > n) throw_lower_boundary_error(g_steps);
    const std::vector<double> r = poisson_lower_noncrossing_probability_n2logn(n, n, g_steps);
    // The normalisation can round a value near 1 past it.
    return bandcore::detail::clamped_probability(r[n] / poisson_pmf(n, n));
}

double ecdf_upper_noncrossing_probability_n2logn(int n, const std::vector<double>& h_steps) {
    if (static_cast<int>(h_steps.size()) < n) throw_upper_boundary_error(h_steps.size());
    return ecdf_lower_noncrossing_probability_n2logn(n, reflect_upper_steps(n, h_steps));
}
