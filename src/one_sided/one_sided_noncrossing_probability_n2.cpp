// The one-sided Poisson recursion in blocks of steps, O(n^2): A. Moscovich, B. Nadler and
// C. Spiegelman (2016), "On the exact Berk-Jones statistics and their p-value calculation",
// Electronic Journal of Statistics 10, 2329-2354.

#include <bandcore/one_sided_noncrossing_probability_n2.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>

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

std::vector<double> poisson_lower_noncrossing_probability_n2(int n, double intensity,
                                                             const std::vector<double>& g_steps, int jump_size) {
    assert(jump_size <= n);
    const int c = static_cast<int>(g_steps.size());
    const double lambda = intensity;

    DoubleBuffer<double> buffers(n + 1, 0.0);
    buffers.get_src()[0] = 1;
    DoubleBuffer<double> jump_buffers(std::max(jump_size, 1), 0.0);
    FFTWConvolver convolver(n + 1);
    AlignedArray<double> pmf(n + 1);
    PoissonPMFGenerator pmf_generator(n + 1);
    AlignedArray<double> conv_out(n + 1);

    // Blocks are the step ranges i0 + 1 .. i1; t0 and t1 are their end times.
    int i0 = -1;
    double t0 = 0;
    const bandcore::detail::CancelPoll poll;
    while (i0 < c - 1) {
        poll();
        const int i1 = std::min(i0 + jump_size, c - 1);
        const double t1 = g_steps[i1];
        double* src = buffers.get_src().data();
        double* dest = buffers.get_dest().data();

        // Long jump: the unconstrained distribution of the counts i0 + 1 .. n at t1.
        const int long_size = n - i0;
        pmf_generator.compute_pmf(long_size, lambda * (t1 - t0), pmf.get());
        convolver.convolve_same_size(long_size, pmf.get(), src + (i0 + 1), conv_out.get());
        std::fill(dest, dest + i1 + 1, 0.0);  // at t1 the count must exceed i1
        for (int k = i1 + 1; k <= n; ++k) dest[k] = conv_out[k - (i0 + 1)];

        // The counts i0 + 1 .. i1 at t0 can still cross a step inside the block. Follow them
        // step by step on a short buffer; the mass that first crosses step j, at exactly j
        // points at g_steps[j], was counted by the long jump and is taken back out.
        std::copy(src + (i0 + 1), src + (i1 + 1), jump_buffers.get_src().begin());
        for (int j = i0 + 1; j <= i1 - 1; ++j) {
            poll();
            double* jsrc = jump_buffers.get_src().data();
            double* jdest = jump_buffers.get_dest().data();
            const int r = j - (i0 + 1);
            const double tp = j == i0 + 1 ? t0 : g_steps[j - 1];
            const int at_risk = i1 - j + 1;
            pmf_generator.compute_pmf(at_risk, lambda * (g_steps[j] - tp), pmf.get());
            convolver.convolve_same_size(at_risk, pmf.get(), jsrc + r, jdest + r);
            const double mass = jdest[r];
            const double lambda_rest = lambda * (t1 - g_steps[j]);
            for (int k = i1 + 1; k <= n; ++k) dest[k] -= pmf_generator.evaluate_pmf(lambda_rest, k - j) * mass;
            jdest[r] = 0;
            jsrc[r] = 0;
            jump_buffers.flip();
        }
        buffers.flip();
        i0 = i1;
        t0 = t1;
    }

    // Final stretch to t = 1.
    double* src = buffers.get_src().data();
    double* dest = buffers.get_dest().data();
    pmf_generator.compute_pmf(n - c + 1, lambda * (1 - t0), pmf.get());
    convolver.convolve_same_size(n - c + 1, pmf.get(), src + c, dest + c);
    std::fill(dest, dest + c, 0.0);
    return buffers.get_dest();
}

double ecdf_lower_noncrossing_probability_n2(int n, const std::vector<double>& g_steps) {
    if (static_cast<int>(g_steps.size()) > n) throw_lower_boundary_error(g_steps);
    // Blocks of about n / log2 n steps balance the long FFT convolutions against the
    // corrections; 5 sqrt(n) caps the correction work for large n.
    const double by_log = n / std::log2(static_cast<double>(n));
    const double by_sqrt = 5 * std::sqrt(static_cast<double>(n));
    const int jump_size = std::min(static_cast<int>(std::min(by_log, by_sqrt)), n);
    const std::vector<double> r = poisson_lower_noncrossing_probability_n2(n, n, g_steps, jump_size);
    // The normalisation can round a value near 1 past it.
    return bandcore::detail::clamped_probability(r[n] / poisson_pmf(n, n));
}

double ecdf_upper_noncrossing_probability_n2(int n, const std::vector<double>& h_steps) {
    if (static_cast<int>(h_steps.size()) < n) throw_upper_boundary_error(h_steps.size());
    return ecdf_lower_noncrossing_probability_n2(n, reflect_upper_steps(n, h_steps));
}
