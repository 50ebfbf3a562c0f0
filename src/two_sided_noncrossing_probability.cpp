#include "two_sided_noncrossing_probability.hpp"

#include <cassert>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "aligned_array.hpp"
#include "fftwconvolver.hpp"
#include "merged_bounds.hpp"
#include "poisson_pmf.hpp"
#include "text_conversions.hpp"

namespace {
// The i-th smallest g step must not lie before the i-th smallest h step: otherwise the count
// would have to exceed i and stay at most i at once. Prints the notice and says so.
bool boundaries_cross(const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    if (g_steps.size() > h_steps.size()) {
        std::cout << "The lower and upper boundaries cross: g(1) > h(1).\n";
        return true;
    }
    for (std::size_t i = 0; i < g_steps.size(); ++i) {
        if (!(g_steps[i] >= h_steps[i])) {
            std::cout << "The lower and upper boundaries cross! i=" << i << ".\n";
            return true;
        }
    }
    return false;
}
}  // namespace

std::vector<double> poisson_process_noncrossing_probability(double intensity, const std::vector<double>& g_steps,
                                                            const std::vector<double>& h_steps, bool use_fft) {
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
    for (const Bound& b : bounds) {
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

double ecdf_noncrossing_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                    bool use_fft) {
    if (static_cast<int>(g_steps.size()) > n) {
        std::ostringstream message;
        message << "Empirical CDF must cross lower boundary g(t) since g(1)==" << g_steps.size()
                << " > n and the number of samples is n.\n";
        throw std::runtime_error(message.str());
    }
    // With no upper boundary every count up to n is admissible from the start.
    std::vector<double> h_n(n, 0.0);
    if (!h_steps.empty()) {
        if (boundaries_cross(g_steps, h_steps)) return 0;
        if (static_cast<int>(h_steps.size()) < n) {
            std::ostringstream message;
            message << "empirical CDF must cross upper boundary h(t) since h(1)==" << h_steps.size()
                    << " < n and the number of samples is n." << " h_steps:\n"
                    << vector_to_string(h_steps);
            throw std::runtime_error(message.str());
        }
        std::copy(h_steps.begin(), h_steps.begin() + n, h_n.begin());
    }

    const std::vector<double> probs = poisson_process_noncrossing_probability(n, g_steps, h_n, use_fft);
    if (probs.empty()) return 0;
    // A Poisson process of intensity n conditioned on n points at 1 is the ECDF process.
    return probs[n] / poisson_pmf(n, n);
}

void ecdf_noncrossing_probability_loop(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                       bool use_fft, int num_repetitions) {
    for (int i = 0; i < num_repetitions; ++i) ecdf_noncrossing_probability(n, g_steps, h_steps, use_fft);
}
