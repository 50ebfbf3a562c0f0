// The fast two-sided engine: the recursion of Moscovich and Nadler (2017, "Fast calculation
// of boundary crossing probabilities for Poisson processes") with truncated Poisson PMF bands,
// direct banded sums, skipped zero gaps and a self-certified truncation bound.

#include <bandcore/two_sided_noncrossing_probability.hpp>

#include <bandcore/boundary_crossing.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "numerics/banded_convolution.hpp"
#include "numerics/clamped_probability.hpp"
#include "numerics/compensated_sum.hpp"
#include "numerics/poisson_pmf.hpp"
#include "numerics/poisson_pmf_band.hpp"
#include "numerics/poisson_saddle_point.hpp"
#include "runtime/cancel_poll.hpp"
#include "two_sided/crossing_estimate.hpp"
#include "two_sided/crossing_terms.hpp"
#include "two_sided/ecdf_conditioning.hpp"
#include "two_sided/engine_memory.hpp"
#include "two_sided/merged_bounds.hpp"
#include "two_sided/two_sided_engine.hpp"

namespace bandcore::detail {
namespace {
using namespace two_sided_crossing;
// The truncation may cost at most this share of the result's precision.
constexpr double certified_relative_error = 1e-15;
// The window's mass is summed afresh every this many steps (a sum costs as much as a step
// of a narrow band, so an occasional one is cheap); in between the last sum bounds it.
constexpr int mass_resum_interval = 64;
// Room for the rounding of that sum itself: it adds at most m ulps for m <= 10^7 terms.
constexpr double mass_sum_rounding_allowance = 1 + 1e-12;
// Retries of the certification with a smaller tail bound; the last one keeps every term.
constexpr int certification_retries = 3;
// Aim the retry's tail bound this far below what is needed: tails shrink super-exponentially,
// so undershooting costs a term or two per step, while falling short would cost a retry.
constexpr double retry_margin = 0.1;
// The same for a value certified against a floor: the tail bound is then far below any it
// was scaled from, where the discarded mass no longer scales with it, while aiming lower
// costs almost nothing (the band's width grows with the square root of the bound's logarithm).
constexpr double floor_retry_margin = 1e-4;
// The first run's tail bound for the ECDF probabilities on the block engine, 2^-88 where the
// Poisson-process entry points take 2^-100: its truncation bound weighs each left-out path
// with its chance of ending at n (1.3e-3 at t = 0 for n = 10^5), which leaves the same room
// for the value. At n = 10^5 on the KS band q/sqrt(n) it certifies in one run down to
// q = 0.25 (p = 2.9e-8), and the bands are about a tenth shorter (q = 0.5: a fifth).
constexpr double ecdf_first_tail_bound = 0x1p-88;
// A crossing probability estimated below this takes the first tail bound as a p-value does.
constexpr double smallest_estimate_aimed_at = 1e-200;
// The truncation bound of a run aimed at a small crossing probability is about this many
// times n times its tail bound (normalised values; measured 0.02 n to 0.11 n on the KS bands
// c / sqrt(n), c = 1 .. 4, n = 10^4 .. 10^6: the strips weigh their truncation with their own
// mass, and far from the paths they take the relaxed strip tail bound of the engine).
constexpr double truncation_per_tail_bound = 0.25;
// The smallest positive tail bound that still drops nothing a double can hold (the smallest
// subnormal is 4.9e-324): the plain crossing probability keeps every representable term.
constexpr double every_representable_term = 1e-320;

}  // namespace

TwoSidedResult two_sided_poisson_recursion_stepwise(double intensity, const std::vector<double>& g_steps,
                                                    const std::vector<double>& h_steps,
                                                    const TwoSidedEngineOptions& options) {
    TwoSidedResult result;
    CompensatedSum crossing;
    if (options.step_lows != nullptr ? exact_steps_cross(g_steps, h_steps, *options.step_lows)
                                     : boundaries_cross(g_steps, h_steps, options.print_crossing_notice)) {
        result.crossing = 1;
        result.boundaries_cross = true;
        return result;
    }
    const std::vector<Bound> bounds = options.step_lows == nullptr
                                          ? join_all_bounds(g_steps, h_steps)
                                          : join_all_bounds(g_steps, h_steps, *options.step_lows);
    const BoundLows low_of(g_steps, h_steps, options.step_lows);
    const int m = static_cast<int>(h_steps.size()) + 1;

    std::vector<double> buffer_a(m, 0.0), buffer_b(m, 0.0);
    buffer_a[0] = 1;
    double* current = buffer_a.data();  // the count distribution at the last bound
    double* scratch = buffer_b.data();

    // Without a target count every overshoot counts, however far above the vector it lands,
    // so the bands then run to their tail bound (never 0 there, see every_representable_term).
    const bool plain_crossing = options.accumulate_crossing && options.crossing_target < 0;
    PoissonPMFBands bands(plain_crossing ? std::numeric_limits<int>::max() / 4 : m,
                          plain_crossing ? std::max(options.tail_bound, every_representable_term) : options.tail_bound);

    // Admissible counts are lo .. hi; outside the window both vectors hold 0.
    int lo = 0, hi = 0;
    double prev = 0.0, prev_low = 0.0;
    // The total mass never grows (convolutions move it, the boundaries only remove it), so a
    // sum taken now and then bounds it until the next one.
    double mass_bound = 1;
    int steps_since_mass = 0;
    const bandcore::detail::CancelPoll poll;
    for (const Bound& b : bounds) {
        const double low = low_of(b);
        poll();
        const int len = hi - lo + 1;
        const long double lambda = gap_rate(prev, prev_low, b.location, low, intensity);
        const double mu = intensity * room_after(b.location, low);  // mean number of points after this bound
        // lambda = 0 (bounds at one location): the convolution is the identity, skip it.
        if (lambda != 0) {
            const PoissonPMFBand& band = bands.band(lambda);
            if (band.discarded > 0) {
                // What the band leaves out is at most `discarded` of the mass it moves.
                if (++steps_since_mass == mass_resum_interval) {
                    steps_since_mass = 0;
                    mass_bound = 0;
                    for (int k = lo; k <= hi; ++k) mass_bound += current[k];
                    mass_bound *= mass_sum_rounding_allowance;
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
        prev_low = low;
    }
    result.probs.assign(current, current + m);
    result.crossing = crossing.value();
    return result;
}

TwoSidedResult certified_two_sided_recursion(double intensity, const std::vector<double>& g_steps,
                                             const std::vector<double>& h_steps, TwoSidedEngineOptions options,
                                             const std::function<double(const TwoSidedResult&)>& value,
                                             double underflow_floor) {
    TwoSidedResult result = two_sided_poisson_recursion(intensity, g_steps, h_steps, options);
    // Certified: the truncation costs at most 1e-15 of the value, or the value with all it may
    // have lost stays below the floor (it is then reported as below the floor, and a relative
    // certification of a value near 0 would cost every term of every Poisson PMF).
    const auto certified = [&](const TwoSidedResult& r) {
        const double v = value(r);
        return r.discarded <= certified_relative_error * v || v + r.discarded <= underflow_floor;
    };
    // The discarded bound scales with the tail bound: aim a little below the target.
    for (int attempt = 0; attempt < certification_retries && !certified(result); ++attempt) {
        const double v = value(result);
        double scaled = 0;
        if (v < underflow_floor) {
            // In this order: the product of two tiny numbers would underflow to 0.
            scaled = options.tail_bound * (floor_retry_margin * (underflow_floor - v) / result.discarded);
        } else {
            const double wanted = retry_margin * certified_relative_error * v;
            scaled = options.tail_bound * wanted / result.discarded;
        }
        options.tail_bound = attempt == certification_retries - 1 || !(scaled > 0) ? 0 : scaled;
        result = two_sided_poisson_recursion(intensity, g_steps, h_steps, options);
    }
    return result;
}

namespace {
// Below the smallest normal double a probability has lost its relative precision to the
// subnormal range, and was certified only against that floor: it is reported as 0, and as
// below the floor. An exact 0 (nothing left out, nothing summed) is no underflow.
void report_underflow(double& p, double discarded, bool& underflow) {
    if (p < std::numeric_limits<double>::min() && (p > 0 || discarded > 0)) {
        p = 0;
        underflow = true;
    }
}
}  // namespace

BandProbability ecdf_probabilities(int n, const std::vector<double>& g_steps, const std::vector<double>& h_n,
                                   EcdfWanted wanted, const TwoSidedEngineOptions& engine) {
    TwoSidedEngineOptions options = engine;
    options.print_crossing_notice = false;
    options.accumulate_crossing = wanted != EcdfWanted::noncrossing;
    options.crossing_target = n;
    // The block engine counts a left-out path with the most it could still add to the value,
    // about 1/sqrt(2 pi n (1 - t)) of it: the first run can leave out more.
    if (block_engine_selected(options) && options.tail_bound == TwoSidedEngineOptions().tail_bound) {
        options.tail_bound = ecdf_first_tail_bound;
        // A small crossing probability wanted to its own precision: a first run short enough
        // for it, where one for p would be certified only by a second run. The truncation
        // bound of a run is a small multiple of n times its tail bound (see
        // truncation_per_tail_bound), and the estimate is already below the value (12 to 30
        // times on the KS bands c / sqrt(n), c = 1 .. 4): no other margin. An estimate that is too large costs the
        // second run, as before. Near the floor of the normal doubles the floor's own certification takes over.
        if (wanted != EcdfWanted::noncrossing) {
            const double estimate = pointwise_crossing_estimate(n, g_steps, h_n);
            if (estimate >= smallest_estimate_aimed_at) {
                options.relaxed_strip_tail_bound = ecdf_first_tail_bound;
                options.tail_bound = std::min(ecdf_first_tail_bound, certified_relative_error * estimate /
                                                                         (truncation_per_tail_bound * std::max(n, 1)));
            }
        }
    }
    const auto at_n = [n](const TwoSidedResult& r) {
        return r.probs.empty() ? 0.0 : r.probs[static_cast<std::size_t>(n)];
    };
    // A Poisson process of intensity n conditioned on n points at 1 is the ECDF process.
    const double normaliser = poisson_pmf(n, n);
    // Certified for the value asked for; for both, for the smaller one, so that both keep
    // their precision. A value that stays below the smallest normal double once normalised is
    // reported as 0 and need not be certified further.
    const double underflow_floor = std::numeric_limits<double>::min() * normaliser;
    const TwoSidedResult result = certified_two_sided_recursion(
        n, g_steps, h_n, options,
        [&](const TwoSidedResult& r) {
            switch (wanted) {
                case EcdfWanted::noncrossing:
                    return at_n(r);
                case EcdfWanted::crossing:
                    return r.crossing;
                case EcdfWanted::both:
                    break;
            }
            return std::min(at_n(r), r.crossing);
        },
        underflow_floor);
    BandProbability probability;
    probability.boundaries_cross = result.boundaries_cross;
    if (result.boundaries_cross) return probability;
    probability.noncrossing = at_n(result) / normaliser;
    probability.crossing =
        wanted == EcdfWanted::noncrossing ? 1 - probability.noncrossing : result.crossing / normaliser;
    if (wanted == EcdfWanted::crossing) probability.noncrossing = 1 - probability.crossing;
    // The division by the normaliser can round a value near 1 past it.
    probability.noncrossing = clamped_probability(probability.noncrossing);
    probability.crossing = clamped_probability(probability.crossing);
    // Only a value computed as such, not 1 minus the other.
    if (wanted != EcdfWanted::crossing)
        report_underflow(probability.noncrossing, result.discarded, probability.underflow);
    if (wanted != EcdfWanted::noncrossing)
        report_underflow(probability.crossing, result.discarded, probability.underflow);
    return probability;
}

PoissonBandProbability poisson_probabilities(double intensity, const std::vector<double>& g_steps,
                                             const std::vector<double>& h_steps, bool print_crossing_notice) {
    TwoSidedEngineOptions options;
    options.print_crossing_notice = print_crossing_notice;
    PoissonBandProbability probability;
    // As for the ECDF: a probability below the smallest normal double is reported as 0.
    const double underflow_floor = std::numeric_limits<double>::min();
    const TwoSidedResult kept = certified_two_sided_recursion(
        intensity, g_steps, h_steps, options,
        [](const TwoSidedResult& r) {
            double total = 0;
            for (double p : r.probs) total += p;
            return total;
        },
        underflow_floor);
    probability.boundaries_cross = kept.boundaries_cross;
    probability.by_count = kept.probs;
    for (double p : kept.probs) probability.noncrossing += p;
    probability.noncrossing = clamped_probability(probability.noncrossing);
    if (kept.boundaries_cross) return probability;
    options.print_crossing_notice = false;
    options.accumulate_crossing = true;
    options.crossing_target = -1;
    const TwoSidedResult crossing = certified_two_sided_recursion(
        intensity, g_steps, h_steps, options, [](const TwoSidedResult& r) { return r.crossing; }, underflow_floor);
    probability.crossing = clamped_probability(crossing.crossing);
    report_underflow(probability.noncrossing, kept.discarded, probability.underflow);
    report_underflow(probability.crossing, crossing.discarded, probability.underflow);
    return probability;
}

}  // namespace bandcore::detail

namespace {
// The programs' entry points hold their estimate of the process's memory budget as the
// namespaced interface does, and refuse a problem too large for the memory with their own error.
using bandcore::detail::EngineMemoryHold;
using bandcore::detail::RefusalError;
std::string ecdf_problem(int n) { return "n = " + std::to_string(n); }
}  // namespace

using bandcore::detail::certified_two_sided_recursion;
using bandcore::detail::ecdf_upper_steps_for;
using bandcore::detail::TwoSidedEngineOptions;
using bandcore::detail::TwoSidedResult;

// The fast engine sums directly at every step, whatever use_fft says: on a banded PMF the
// direct sum is never far from the cost of an FFT (docs/performance.md), and an FFT's
// rounding, about an ulp of the largest entry, would cost a small probability its digits and
// escape the certification. The parameter keeps the interface (and the reference path's
// meaning); "no FFT" holds in every case.
std::vector<double> poisson_process_noncrossing_probability(double intensity, const std::vector<double>& g_steps,
                                                            const std::vector<double>& h_steps, bool /*use_fft*/) {
    const EngineMemoryHold memory(
        bandcore::detail::two_sided_engine_bytes(intensity, g_steps.size(), h_steps.size()),
        [&] { return bandcore::detail::poisson_problem(intensity, h_steps.size()); }, RefusalError::runtime_error);
    TwoSidedEngineOptions options;
    return certified_two_sided_recursion(intensity, g_steps, h_steps, options,
                                         [](const TwoSidedResult& r) {
                                             double total = 0;
                                             for (double p : r.probs) total += p;
                                             return total;
                                         })
        .probs;
}

// The table program's entry point, on the block engine like every other caller. Its records,
// printed with 20 and more decimals, move in their last digits against those of the
// step-by-step engine (by at most 1.5e-14 of p on the thirteen tables, both engines within
// 1e-14 of the quad-precision truth); BANDCORE_TWO_SIDED_ENGINE=stepwise gives the old records
// byte for byte.
double ecdf_noncrossing_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                    bool /*use_fft*/) {
    const EngineMemoryHold memory(
        bandcore::detail::ecdf_engine_bytes(n, g_steps.size()), [n] { return ecdf_problem(n); },
        RefusalError::runtime_error);
    std::vector<double> h_n;
    if (!ecdf_upper_steps_for(n, g_steps, h_steps, h_n)) return 0;
    return bandcore::detail::ecdf_probabilities(n, g_steps, h_n, bandcore::detail::EcdfWanted::noncrossing).noncrossing;
}

double ecdf_crossing_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    const EngineMemoryHold memory(
        bandcore::detail::ecdf_engine_bytes(n, g_steps.size()), [n] { return ecdf_problem(n); },
        RefusalError::runtime_error);
    std::vector<double> h_n;
    if (!ecdf_upper_steps_for(n, g_steps, h_steps, h_n)) return 1;
    return bandcore::detail::ecdf_probabilities(n, g_steps, h_n, bandcore::detail::EcdfWanted::crossing).crossing;
}

EcdfProbabilities ecdf_noncrossing_and_crossing_probability(int n, const std::vector<double>& g_steps,
                                                            const std::vector<double>& h_steps) {
    const EngineMemoryHold memory(
        bandcore::detail::ecdf_engine_bytes(n, g_steps.size()), [n] { return ecdf_problem(n); },
        RefusalError::runtime_error);
    std::vector<double> h_n;
    if (!ecdf_upper_steps_for(n, g_steps, h_steps, h_n)) return {0, 1};
    const bandcore::BandProbability both =
        bandcore::detail::ecdf_probabilities(n, g_steps, h_n, bandcore::detail::EcdfWanted::both);
    return {both.noncrossing, both.crossing};
}

double poisson_process_crossing_probability(double intensity, const std::vector<double>& g_steps,
                                            const std::vector<double>& h_steps) {
    const EngineMemoryHold memory(
        bandcore::detail::two_sided_engine_bytes(intensity, g_steps.size(), h_steps.size(), true),
        [&] { return bandcore::detail::poisson_problem(intensity, h_steps.size()); }, RefusalError::runtime_error);
    TwoSidedEngineOptions options;
    options.accumulate_crossing = true;
    options.crossing_target = -1;
    return bandcore::detail::clamped_probability(
        certified_two_sided_recursion(intensity, g_steps, h_steps, options, [](const TwoSidedResult& r) {
            return r.crossing;
        }).crossing);
}

void ecdf_noncrossing_probability_loop(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                       bool use_fft, int num_repetitions) {
    for (int i = 0; i < num_repetitions; ++i) ecdf_noncrossing_probability(n, g_steps, h_steps, use_fft);
}
