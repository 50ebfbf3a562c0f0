#include "two_sided_noncrossing_probability.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "banded_convolution.hpp"
#include "ecdf_conditioning.hpp"
#include "merged_bounds.hpp"
#include "poisson_pmf.hpp"
#include "poisson_pmf_band.hpp"
#include "poisson_saddle_point.hpp"
#include "two_sided_engine.hpp"

namespace {
// The truncation may cost at most this share of the result's precision.
constexpr double certified_relative_error = 1e-15;

// Weights w(c) = P(Poisson(mu) = target - c) for consecutive counts c, the chance that a path
// at count c at time t ends at the target count at 1 (mu = intensity (1 - t)). Consecutive
// weights follow from p(m - 1) = p(m) m / mu; every 32 counts one is taken afresh so that the
// recurrence's rounding stays below 32 ulps.
class ContinuationWeights {
public:
    ContinuationWeights(int target, double mu) : target_(target), mu_(mu) {}

    // Weight of count c; calls must come with c increasing by one from the first call.
    double next(int c) {
        const int m = target_ - c;
        if (target_ < 0) return 1;  // plain crossing probability: every path counts
        if (m < 0) return 0;
        if (mu_ == 0) return m == 0 ? 1 : 0;
        if (since_exact_ == 0 || since_exact_ >= 32) {
            value_ = poisson_saddle_point::pmf<long double>(m, mu_);
            since_exact_ = 1;
        } else {
            value_ *= static_cast<long double>(m + 1) / mu_;
            ++since_exact_;
        }
        return static_cast<double>(value_);
    }

private:
    int target_;
    long double mu_;
    long double value_ = 0;
    int since_exact_ = 0;
};

// Neumaier's compensated sum: the crossing probability adds up to 4n terms, whose plain sum
// would lose up to 4n ulps where the probability is close to 1.
class CompensatedSum {
public:
    void add(double x) {
        const double t = sum_ + x;
        compensation_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + compensation_; }

private:
    double sum_ = 0, compensation_ = 0;
};

// The mass that a banded step carries above the window (x is the window lo .. hi, len
// counts), each landing count c with its continuation weight: the paths that cross the upper
// boundary within the interval, and their chance of ending at the target count.
double weighted_overshoot(int len, const KernelBand& band, const double* x, int lo, ContinuationWeights weights) {
    double total = 0;
    const int reach = len - 1 + band.last;
    for (int i = len; i <= reach; ++i) {
        const double w = weights.next(lo + i);
        if (w == 0) break;  // past the target count every weight is 0
        double y = 0;
        const int j_begin = std::max(band.first, i - len + 1);
        const int j_end = std::min(band.last, i);
        // Small terms (far from the mode at `first` for a short gap) first, as in the banded sums.
        for (int j = j_end; j >= j_begin; --j) y += band.high[j - band.first] * x[i - j];
        total += y * w;
    }
    return total;
}

// The same mass without weights: sum_r x[r] P(X > len - 1 - r), the upper tails summed from
// the far end of the band so that every term keeps its relative precision.
double plain_overshoot(int len, const KernelBand& band, const double* x) {
    double total = 0;
    double tail = 0;  // P(first .. last) above k, built downward from last
    for (int k = band.last - 1; k >= 0; --k) {
        if (k + 1 >= band.first) tail += band.high[k + 1 - band.first];
        if (k <= len - 1) total += x[len - 1 - k] * tail;
    }
    return total;
}
}  // namespace

TwoSidedResult two_sided_poisson_recursion(double intensity, const std::vector<double>& g_steps,
                                           const std::vector<double>& h_steps, const TwoSidedEngineOptions& options) {
    TwoSidedResult result;
    CompensatedSum crossing;
    if (boundaries_cross(g_steps, h_steps)) {
        result.crossing = 1;
        return result;
    }
    const std::vector<Bound> bounds = join_all_bounds(g_steps, h_steps);
    const int m = static_cast<int>(h_steps.size()) + 1;

    std::vector<double> buffer_a(m, 0.0), buffer_b(m, 0.0);
    buffer_a[0] = 1;
    double* current = buffer_a.data();  // the count distribution at the last bound
    double* scratch = buffer_b.data();

    // Without a target count every overshoot counts, however far above the vector it lands,
    // so the bands then run to their tail bound (never 0 there: 1e-320 keeps every term that
    // a double can hold).
    const bool plain_crossing = options.accumulate_crossing && options.crossing_target < 0;
    PoissonPMFBands bands(plain_crossing ? std::numeric_limits<int>::max() / 4 : m,
                          plain_crossing ? std::max(options.tail_bound, 1e-320) : options.tail_bound);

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
        const double mu = intensity * (1 - b.location);  // mean number of points after this bound
        // lambda = 0 (bounds at one location): the convolution is the identity, skip it.
        if (lambda != 0) {
            const PoissonPMFBand& band = bands.band(lambda);
            if (band.discarded > 0) {
                // What the band leaves out is at most `discarded` of the mass it moves.
                if (++steps_since_mass == 64) {
                    steps_since_mass = 0;
                    mass_bound = 0;
                    for (int k = lo; k <= hi; ++k) mass_bound += current[k];
                    mass_bound *= 1 + 1e-12;  // room for the rounding of the sum itself
                }
                result.discarded += band.discarded * mass_bound;
            }
            const KernelBand kernel = band.kernel();
            if (options.accumulate_crossing) {
                // Paths that pass hi within the interval cross the upper boundary.
                crossing.add(options.crossing_target < 0
                                 ? plain_overshoot(len, kernel, current + lo)
                                 : weighted_overshoot(len, kernel, current + lo, lo,
                                                      ContinuationWeights(options.crossing_target, mu)));
            }
            convolve_banded(len, kernel, current + lo, scratch + lo);
            std::swap(current, scratch);
        }

        const int tag = b.tag;
        if (tag == END) break;
        if (tag == G_STEP) {
            // Paths still at count lo here cross the lower boundary.
            if (options.accumulate_crossing && current[lo] != 0) {
                crossing.add(current[lo] * ContinuationWeights(options.crossing_target, mu).next(lo));
            }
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
    result.probs.assign(current, current + m);
    result.crossing = crossing.value();
    return result;
}

namespace {
// Runs the recursion and, while the truncation's bound is not negligible against `value` of
// the result (at most 1e-15 of it), runs it again with a smaller tail bound (the third retry
// keeps every term).
template <typename Value>
TwoSidedResult certified_two_sided_recursion(double intensity, const std::vector<double>& g_steps,
                                             const std::vector<double>& h_steps, TwoSidedEngineOptions options,
                                             Value value) {
    TwoSidedResult result = two_sided_poisson_recursion(intensity, g_steps, h_steps, options);
    // The discarded bound scales with the tail bound: aim a little below the target. Tails
    // shrink super-exponentially, so this costs a few more terms per step, not more steps.
    for (int attempt = 0; attempt < 3 && result.discarded > certified_relative_error * value(result); ++attempt) {
        const double wanted = 0.1 * certified_relative_error * value(result);
        const double scaled = options.tail_bound * wanted / result.discarded;
        options.tail_bound = attempt == 2 || !(scaled > 0) ? 0 : scaled;
        result = two_sided_poisson_recursion(intensity, g_steps, h_steps, options);
    }
    return result;
}
}  // namespace

// The fast engine sums directly at every step, whatever use_fft says: on a banded PMF the
// direct sum is never far from the cost of an FFT (a long gap has a wide band but there are few
// long gaps; measured: 22 against 36 ms on the Table5 band, no gain on Table1), and an FFT's
// rounding, about an ulp of the largest entry, would cost a small probability its digits and
// escape the certification. The parameter keeps the interface (and the reference path's
// meaning); "no FFT" holds in every case.
std::vector<double> poisson_process_noncrossing_probability(double intensity, const std::vector<double>& g_steps,
                                                            const std::vector<double>& h_steps, bool /*use_fft*/) {
    TwoSidedEngineOptions options;
    return certified_two_sided_recursion(intensity, g_steps, h_steps, options, [](const TwoSidedResult& r) {
               double total = 0;
               for (double p : r.probs) total += p;
               return total;
           }).probs;
}

double ecdf_noncrossing_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                    bool /*use_fft*/) {
    std::vector<double> h_n;
    if (!ecdf_upper_steps_for(n, g_steps, h_steps, h_n)) return 0;
    TwoSidedEngineOptions options;
    const TwoSidedResult result = certified_two_sided_recursion(
        n, g_steps, h_n, options, [n](const TwoSidedResult& r) { return r.probs.empty() ? 0.0 : r.probs[n]; });
    if (result.probs.empty()) return 0;
    // A Poisson process of intensity n conditioned on n points at 1 is the ECDF process.
    return result.probs[n] / poisson_pmf(n, n);
}

double ecdf_crossing_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    std::vector<double> h_n;
    if (!ecdf_upper_steps_for(n, g_steps, h_steps, h_n)) return 1;
    TwoSidedEngineOptions options;
    options.accumulate_crossing = true;
    options.crossing_target = n;
    const TwoSidedResult result =
        certified_two_sided_recursion(n, g_steps, h_n, options, [](const TwoSidedResult& r) { return r.crossing; });
    return result.crossing / poisson_pmf(n, n);
}

EcdfProbabilities ecdf_noncrossing_and_crossing_probability(int n, const std::vector<double>& g_steps,
                                                            const std::vector<double>& h_steps) {
    std::vector<double> h_n;
    if (!ecdf_upper_steps_for(n, g_steps, h_steps, h_n)) return {0, 1};
    TwoSidedEngineOptions options;
    options.accumulate_crossing = true;
    options.crossing_target = n;
    // Certified for the smaller of the two, so that both keep their precision.
    const TwoSidedResult result = certified_two_sided_recursion(n, g_steps, h_n, options, [n](const TwoSidedResult& r) {
        return std::min(r.probs.empty() ? 0.0 : r.probs[n], r.crossing);
    });
    const double normaliser = poisson_pmf(n, n);
    return {result.probs.empty() ? 0.0 : result.probs[n] / normaliser, result.crossing / normaliser};
}

double poisson_process_crossing_probability(double intensity, const std::vector<double>& g_steps,
                                            const std::vector<double>& h_steps) {
    TwoSidedEngineOptions options;
    options.accumulate_crossing = true;
    options.crossing_target = -1;
    return certified_two_sided_recursion(intensity, g_steps, h_steps, options,
                                         [](const TwoSidedResult& r) { return r.crossing; })
        .crossing;
}

void ecdf_noncrossing_probability_loop(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                       bool use_fft, int num_repetitions) {
    for (int i = 0; i < num_repetitions; ++i) ecdf_noncrossing_probability(n, g_steps, h_steps, use_fft);
}
