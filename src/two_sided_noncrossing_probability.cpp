#include "two_sided_noncrossing_probability.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "aligned_array.hpp"
#include "banded_convolution.hpp"
#include "ecdf_conditioning.hpp"
#include "fftwconvolver.hpp"
#include "merged_bounds.hpp"
#include "poisson_pmf.hpp"
#include "poisson_pmf_band.hpp"
#include "two_sided_engine.hpp"

namespace {
// Cost model of one step, in units of one multiply-add of the banded direct sum: the FFT
// path makes three real transforms of the padded length L >= 2 len, about
// fft_cost_per_point L log2 L (measured on the KS band benchmarks).
constexpr double fft_cost_per_point = 4.0;

bool fft_is_cheaper(int len, int band_width) {
    if (len < 80) return false;  // the convolver sums short inputs directly anyway
    const double L = 2.0 * len;
    return static_cast<double>(band_width) * len > fft_cost_per_point * L * std::log2(L);
}

// The truncation must not cost more than this share of the result's precision before the
// result is accepted; otherwise the run is repeated with every PMF term by direct sums (an
// FFT's rounding, about one ulp of the largest entry, would swamp the small probability that
// made the truncation matter).
constexpr double certified_relative_error = 1e-15;

TwoSidedEngineOptions exhaustive_direct() {
    TwoSidedEngineOptions options;
    options.use_fft = false;
    options.tail_bound = 0;
    return options;
}
}  // namespace

std::vector<double> two_sided_poisson_recursion(double intensity, const std::vector<double>& g_steps,
                                                const std::vector<double>& h_steps,
                                                const TwoSidedEngineOptions& options, double* discarded) {
    *discarded = 0;
    if (boundaries_cross(g_steps, h_steps)) return {};

    const std::vector<Bound> bounds = join_all_bounds(g_steps, h_steps);
    const int m = static_cast<int>(h_steps.size()) + 1;

    std::vector<double> buffer_a(m, 0.0), buffer_b(m, 0.0);
    buffer_a[0] = 1;
    double* current = buffer_a.data();  // the count distribution at the last bound
    double* scratch = buffer_b.data();

    PoissonPMFGenerator pmf_generator(m);
    PoissonPMFBands bands(m, options.tail_bound);
    FFTWConvolver convolver(m);
    AlignedArray<double> full_pmf(m);

    // Admissible counts are lo .. hi; outside the window both vectors hold 0.
    int lo = 0, hi = 0;
    double prev = 0.0;
    // The total mass never grows (convolutions move it, the boundaries only remove it), so a
    // sum taken now and then bounds it until the next one.
    double mass_bound = 1;
    int steps_since_mass = 0;
    for (const Bound& b : bounds) {
        const int len = hi - lo + 1;
        // In long double, so that the rate of a short gap keeps the digits of its ends.
        const long double lambda =
            (static_cast<long double>(b.location) - static_cast<long double>(prev)) * static_cast<long double>(intensity);
        // lambda = 0 (bounds at one location): the convolution is the identity, skip it.
        if (lambda != 0) {
            const PoissonPMFBand& band = bands.band(lambda);
            const int band_width = std::min(band.last, len - 1) - band.first + 1;
            if (options.use_fft && fft_is_cheaper(len, band_width)) {
                pmf_generator.compute_pmf(len, static_cast<double>(lambda), full_pmf.get());
                convolver.convolve_same_size(len, full_pmf.get(), current + lo, scratch + lo);
            } else {
                if (band.discarded > 0) {
                    // What the band leaves out is at most `discarded` of the mass it moves.
                    if (++steps_since_mass == 64) {
                        steps_since_mass = 0;
                        mass_bound = 0;
                        for (int k = lo; k <= hi; ++k) mass_bound += current[k];
                        mass_bound *= 1 + 1e-12;  // room for the rounding of the sum itself
                    }
                    *discarded += band.discarded * mass_bound;
                }
                convolve_banded(len, band.kernel(), current + lo, scratch + lo);
            }
            std::swap(current, scratch);
        }

        const int tag = b.tag;
        if (tag == END) break;
        if (tag == G_STEP) {
            current[lo] = 0;
            scratch[lo] = 0;
            ++lo;
        } else if (tag == H_STEP) {
            ++hi;
            current[hi] = 0;
            scratch[hi] = 0;
        } else {
            assert(tag == END);
        }
        prev = b.location;
    }
    return std::vector<double>(current, current + m);
}

std::vector<double> poisson_process_noncrossing_probability(double intensity, const std::vector<double>& g_steps,
                                                            const std::vector<double>& h_steps, bool use_fft) {
    TwoSidedEngineOptions options;
    options.use_fft = use_fft;
    double discarded = 0;
    std::vector<double> probs = two_sided_poisson_recursion(intensity, g_steps, h_steps, options, &discarded);
    double total = 0;
    for (double p : probs) total += p;
    if (discarded > certified_relative_error * total) {
        probs = two_sided_poisson_recursion(intensity, g_steps, h_steps, exhaustive_direct(), &discarded);
    }
    return probs;
}

double ecdf_noncrossing_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                    bool use_fft) {
    std::vector<double> h_n;
    if (!ecdf_upper_steps_for(n, g_steps, h_steps, h_n)) return 0;

    TwoSidedEngineOptions options;
    options.use_fft = use_fft;
    double discarded = 0;
    std::vector<double> probs = two_sided_poisson_recursion(n, g_steps, h_n, options, &discarded);
    if (probs.empty()) return 0;
    // The truncation's error in probs[n] is at most `discarded`; where that is not negligible
    // against probs[n] itself (a tiny probability on a wide band), every term is kept.
    if (discarded > certified_relative_error * probs[n]) {
        probs = two_sided_poisson_recursion(n, g_steps, h_n, exhaustive_direct(), &discarded);
    }
    // A Poisson process of intensity n conditioned on n points at 1 is the ECDF process.
    return probs[n] / poisson_pmf(n, n);
}

void ecdf_noncrossing_probability_loop(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                       bool use_fft, int num_repetitions) {
    for (int i = 0; i < num_repetitions; ++i) ecdf_noncrossing_probability(n, g_steps, h_steps, use_fft);
}
