// The two-sided Poisson recursion by blocks of bounds.
//
// The step-by-step engine convolves the whole admissible window lo .. hi with a Poisson PMF
// at every one of the ~2n bounds. But the counting process only goes up, so within a block of
// consecutive bounds a path can meet a boundary only if it starts near one of the window's
// edges. Take a block of bounds with summed rate L (the Poisson increments over consecutive
// intervals add up to one Poisson(L) increment), window lo0 .. hi0 at its start and lower edge
// lo_end at its end, and let R be the reach of Poisson(L) (its upper tail beyond R is below
// the tail bound). A source count c with lo_end <= c <= hi0 - R is above every count the
// block's lower steps remove, and c + Poisson(L) stays at most hi0, below every upper edge of
// the block: such a path meets neither boundary (to the tail bound), and the whole block moves
// it by one banded sum with the Poisson(L) band. Only the sources of two strips,
//   lower: lo0 .. lo_end - 1   (they may be caught by a lower step),
//   upper: hi0 - R + 1 .. hi0  (they may overshoot an upper edge),
// go step by step, each strip on a window of its own. By linearity the count distribution at
// the block's end is the sum of the three parts. The lower strip cannot reach the upper edge
// (it stays below lo_end + R <= hi0, with the same tail bound), so it needs a banded sum only
// at the lower steps, over the merged intervals between them; the upper strip cannot come
// down to a lower step, so it needs one only at the upper steps. The crossing terms (paths
// removed at a lower step, paths that overshoot an upper edge, each with its chance of
// ending at the target count) all come from the strips: interior paths cross nothing except
// through the discarded tails, which the truncation bound covers.
//
// Cost per bound for a window of width W and blocks of rate L (about 2L bounds each for the
// KS band): the interior W (R + 1) / (2L) with R = L + O(sqrt(L)), the strips O(L + sqrt(L))
// each; the best L grows like W^(2/3), where the step-by-step engine costs W times the band of
// one step.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "numerics/banded_convolution.hpp"
#include "numerics/compensated_sum.hpp"
#include "numerics/poisson_pmf_band.hpp"
#include "runtime/cancel_poll.hpp"
#include "runtime/work_team.hpp"
#include "two_sided/block_shape.hpp"
#include "two_sided/crossing_terms.hpp"
#include "two_sided/ecdf_conditioning.hpp"
#include "two_sided/merged_bounds.hpp"
#include "two_sided/two_sided_engine.hpp"

namespace bandcore::detail {

namespace {

// Scratch for the weights of the overshoot, one per thread (the engine may run on several).
std::vector<double>& overshoot_weights() {
    thread_local std::vector<double> weights;
    return weights;
}
using two_sided_crossing::plain_overshoot;

// As in the step-by-step engine: the window's mass is summed afresh every this many steps
// between blocks, and a sum of m <= 10^7 terms may be m ulps short.
constexpr int mass_resum_interval = 64;
constexpr double mass_sum_rounding_allowance = 1 + 1e-12;
// As in the step-by-step engine: the plain crossing probability keeps every representable term.
constexpr double every_representable_term = 1e-320;
// A block's band is used about n / L times, not 2n: the rounding of its terms below 1e-3 of the
// largest (under 1e-20 of the mass moved each) cannot add up to 1e-15 over the blocks, and the
// low parts of the terms between 1e-6 and 1e-3 of the largest would cost a tenth of the
// interior's multiply-adds (measured against the quad truth on the KS bands n = 10^4 .. 10^5,
// q = 0.25 .. 2: the errors of 1e-6 to two digits in four of five cases, 5.3e-16 against 2.0e-16
// in the fifth; with 1e-2 the error at q = 0.5 grew from 3.6e-16 to 1.2e-15).
constexpr long double block_band_low_share = 1e-3L;
// The strips' step bands are used about 2n times, but each moves only the paths near an edge,
// a small part of the mass: the same share measured the same errors there (the single steps
// of narrow windows, which move all of it, keep the default).
constexpr long double strip_band_low_share = 1e-3L;

// The bound on a continuation probability is computed in double: a few ulps over it.
constexpr double continuation_bound_allowance = 1 + 1e-12;

// From this many counts (n + 1 for the ECDF) on, a run's blocks are shorter by
// large_run_rate_share: a block's two strips go step by step, each on one thread, and their
// work grows like the square of the block rate while the interior's, split among the threads,
// falls with it. At n = 10^7 on the KS band (windows of 11 000 counts, blocks of rate 107 by
// the rule above, 70 with the share) one thread takes 3% longer and six threads 15% less
// (measured on a shared machine). The share cannot depend on the number of threads: the result
// is the same to the last bit for every number.
constexpr int large_run_counts = 2000000;
constexpr double large_run_rate_share = 0.65;

// The block rate for a window of `width` counts in a run of `counts` counts.
double automatic_block_rate(int width, int counts) {
    const double share = counts >= large_run_counts ? large_run_rate_share : 1.0;
    return std::max(minimum_block_rate,
                    share * block_rate_factor * std::pow(static_cast<double>(width), block_rate_exponent));
}

// The weighted overshoot of crossing_terms.hpp (the mass a banded step carries above the
// window lo .. lo + len - 1, each landing count c weighted with P(Poisson(mu) = target - c)),
// arranged for speed: the weights in double, each from the last by p(m) = p(m + 1) (m + 1) / mu
// with a multiplication by 1/mu, taken afresh from the saddle-point form every
// weight_refresh_interval counts (at most about 2 ulps per count, so below 1e-14 on the
// farthest weight, whose term is many orders below the first), then the sums over the sources
// in the transposed order of weighted_overflow. Every term is positive: the order of the sums
// moves the result by a few ulps at most.
double fast_weighted_overshoot(int len, const KernelBand& band, const double* x, int lo, int target, double mu) {
    if (target < lo + len) return 0;  // every landing count is past the target: weight 0
    const int reach = std::min(len - 1 + band.last, target - lo);
    if (reach < len) return 0;
    std::vector<double>& weights = overshoot_weights();
    weights.resize(static_cast<std::size_t>(reach - len) + 1);
    if (mu == 0) {
        for (int i = len; i <= reach; ++i) weights[static_cast<std::size_t>(i - len)] = lo + i == target ? 1 : 0;
    } else {
        const double inverse_mu = 1 / mu;
        double value = 0;
        for (int i = len; i <= reach; ++i) {
            const int m = target - (lo + i);
            if ((i - len) % two_sided_crossing::weight_refresh_interval == 0) {
                value = poisson_saddle_point::pmf<double>(m, mu);
            } else {
                value *= (m + 1) * inverse_mu;
            }
            weights[static_cast<std::size_t>(i - len)] = value;
        }
    }
    return weighted_overflow(len, band, x, weights.data(), reach - len + 1);
}

// A block's interior is split among the threads in chunks of a multiple of
// banded_block_multiple outputs (each output is then summed as in one call), about
// chunks_per_thread per thread; below parallel_interior outputs it stays in one piece.
constexpr int interior_chunk_multiple = banded_block_multiple;
constexpr int chunks_per_thread = 3;
constexpr int parallel_interior = 1024;
// Below this many counts (n + 1 for the ECDF) one call takes one thread: the blocks'
// interiors (a window of 1550 counts at n = 2 x 10^5 on the KS band) are too short to pay for
// handing out their chunks.
constexpr int parallel_counts = 200000;
// Each strip goes step by step on one thread, and on the KS band the two strips are about 45%
// of a block's multiply-adds (n = 10^6 and 10^7): a block takes at least one strip's time, so
// that about five threads already reach the limit, and more only wait for the strips (measured
// on a shared machine: no gain beyond 4 to 8 threads, losses from spinning threads beyond).
constexpr int useful_threads = 6;

// The crossing and truncation terms of a strip, kept in the order they come so that they
// go into the run's sums in that order whichever thread ran the strip.
struct StripTerms {
    std::vector<double> crossing;
    std::vector<double> discarded;
    void clear() {
        crossing.clear();
        discarded.clear();
    }
};

// Adds source[0 .. count-1] into destination[0 .. count-1].
void add_into(double* destination, const double* source, int count) {
    for (int i = 0; i < count; ++i) destination[i] += source[i];
}

class BlockEngine {
public:
    BlockEngine(double intensity, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                const TwoSidedEngineOptions& options)
        : intensity_(intensity),
          options_(options),
          bounds_(options.step_lows == nullptr ? join_all_bounds(g_steps, h_steps)
                                               : join_all_bounds(g_steps, h_steps, *options.step_lows)),
          low_(g_steps, h_steps, options.step_lows),
          m_(static_cast<int>(h_steps.size()) + 1),
          plain_crossing_(options.accumulate_crossing && options.crossing_target < 0),
          step_bands_(plain_crossing_ ? std::numeric_limits<int>::max() / 4 : m_,
                      plain_crossing_ ? std::max(options.tail_bound, every_representable_term) : options.tail_bound),
          strip_bands_(plain_crossing_ ? std::numeric_limits<int>::max() / 4 : m_,
                       plain_crossing_ ? std::max(options.tail_bound, every_representable_term) : options.tail_bound,
                       strip_band_low_share),
          upper_strip_bands_(
              plain_crossing_ ? std::numeric_limits<int>::max() / 4 : m_,
              plain_crossing_ ? std::max(options.tail_bound, every_representable_term) : options.tail_bound,
              strip_band_low_share),
          relaxed_strips_(!plain_crossing_ && options.relaxed_strip_tail_bound > options.tail_bound),
          relaxed_strip_bands_(m_, relaxed_strips_ ? options.relaxed_strip_tail_bound : options.tail_bound,
                               strip_band_low_share),
          relaxed_upper_strip_bands_(m_, relaxed_strips_ ? options.relaxed_strip_tail_bound : options.tail_bound,
                                     strip_band_low_share),
          block_bands_(plain_crossing_ ? std::numeric_limits<int>::max() / 4 : m_,
                       plain_crossing_ ? std::max(options.tail_bound, every_representable_term) : options.tail_bound,
                       block_band_low_share),
          buffer_a_(static_cast<std::size_t>(front_padding + m_ + banded_padding), 0.0),
          buffer_b_(buffer_a_.size(), 0.0) {}

    // The run, with its blocks' banded sums on the team's threads.
    TwoSidedResult run(WorkTeam& team) {
        team_ = &team;
        current_ = buffer_a_.data() + front_padding;
        scratch_ = buffer_b_.data() + front_padding;
        current_[0] = 1;
        const std::size_t count = bounds_.size();
        std::size_t no_block_before = 0;  // after a failed attempt, the next one waits
        for (std::size_t i = 0; i < count;) {
            // Once per block or single step: each is at least a banded sum over the window,
            // next to which one atomic load costs nothing.
            poll_();
            // A bound at the last one's location moves nothing and costs nothing as a single
            // step; a block started there would scan the whole cluster of a jump.
            if (i >= no_block_before && bounds_[i].tag != END &&
                (bounds_[i].location != prev_ || low(bounds_[i]) != prev_low_)) {
                const std::size_t end = block_end(i);
                if (end - i >= static_cast<std::size_t>(minimum_block_bounds)) {
                    if (try_block(i, end)) {
                        i = end;
                        continue;
                    }
                    no_block_before = i + (end - i) / 2;
                }
            }
            if (!single_step(bounds_[i])) break;
            ++i;
        }
        result_.probs.assign(current_, current_ + m_);
        result_.crossing = crossing_.value();
        return std::move(result_);
    }

private:
    long double rate(double from, double from_low, double to, double to_low) const {
        return gap_rate(from, from_low, to, to_low, intensity_);
    }

    // The low part of a bound (0 without low parts).
    double low(const Bound& b) const { return low_(b); }

    // The first bound after the block that starts at bound i: the bounds up to the END bound
    // (excluded) whose summed rate stays within the block rate.
    std::size_t block_end(std::size_t i) const {
        const double target = options_.block_rate > 0 ? options_.block_rate : automatic_block_rate(hi_ - lo_ + 1, m_);
        std::size_t j = i;
        const std::size_t limit = std::min(bounds_.size(), i + maximum_block_bounds);
        while (j < limit && bounds_[j].tag != END &&
               rate(prev_, prev_low_, bounds_[j].location, low(bounds_[j])) <= target) {
            ++j;
        }
        return j;
    }

    void refresh_mass_bound() {
        mass_bound_ = mass_bound(current_ + lo_, hi_ - lo_ + 1);
        steps_since_mass_ = 0;
    }

    // A bound on the mass of values[0 .. count-1]: four partial sums, so that the additions
    // do not wait on each other; in any order the sum of m positive terms is within m ulps,
    // which the allowance covers.
    static double mass_bound(const double* values, int count) {
        double mass[4] = {0, 0, 0, 0};
        int k = 0;
        for (; k + 3 < count; k += 4) {
            for (int a = 0; a < 4; ++a) mass[a] += values[k + a];
        }
        for (; k < count; ++k) mass[0] += values[k];
        return ((mass[0] + mass[1]) + (mass[2] + mass[3])) * mass_sum_rounding_allowance;
    }

    // What a band's truncation at an interval ending at `location` can cost: the mass it
    // leaves out, at most band.discarded of the window's, times the most that a path there can
    // still add to the probability of the target count or to the crossing probability (both
    // end at the target), max_m P(Poisson(mu) = m) with mu = intensity (1 - location). The
    // largest Poisson probability is that of the mode k = floor(mu), and
    // P(Poisson(mu) = k) = exp(-stirlerr(k) - bd0(k, mu)) / sqrt(2 pi k) <= 1 / sqrt(2 pi k), both
    // exponents being non-negative; it falls as mu grows, so the interval's end bounds the whole
    // interval. Without a target every path counts in full.
    void count_discarded(const PoissonPMFBand& band, double location) {
        if (band.discarded > 0) result_.discarded += band.discarded * mass_bound_ * largest_continuation(location);
    }
    // The same for a strip's band, kept for the run's sum: the strip moves only its own mass,
    // at most `mass` (its sum at the block's start: it never grows), a small part of the
    // window's where the paths keep away from the edges.
    void count_discarded(const PoissonPMFBand& band, double location, double mass, StripTerms& terms) const {
        if (band.discarded > 0) terms.discarded.push_back(band.discarded * mass * largest_continuation(location));
    }

    double largest_continuation(double location) const {
        if (options_.crossing_target < 0) return 1;
        const double mu = intensity_ * (1 - location);
        if (mu < 2) return 1;
        constexpr double two_pi = 6.283185307179586;
        return continuation_bound_allowance / std::sqrt(two_pi * std::floor(mu));
    }

    // The crossing mass that a banded sum of the window x (len counts from count `first_count`)
    // carries above the window, with the chance of ending at the target from mu = intensity
    // (1 - t) at the interval's end t.
    double overshoot(int len, const KernelBand& kernel, const double* x, int first_count, double mu) const {
        return plain_crossing_ ? plain_overshoot(len, kernel, x)
                               : fast_weighted_overshoot(len, kernel, x, first_count, options_.crossing_target, mu);
    }

    // The chance that a path at count c at a time with mu = intensity (1 - t) ends at the target
    // count: P(Poisson(mu) = target - c), in double (a few ulps: it weighs a term of the
    // crossing probability), or 1 for the plain crossing probability.
    double continuation_weight(int c, double mu) const {
        if (options_.crossing_target < 0) return 1;
        const int m = options_.crossing_target - c;
        if (m < 0) return 0;
        if (mu == 0) return m == 0 ? 1 : 0;
        return poisson_saddle_point::pmf<double>(m, mu);
    }

    // One bound as the step-by-step engine takes it; false after the END bound.
    bool single_step(const Bound& b) {
        const int len = hi_ - lo_ + 1;
        const long double lambda = rate(prev_, prev_low_, b.location, low(b));
        const double mu = intensity_ * room_after(b.location, low(b));
        if (lambda != 0) {
            const PoissonPMFBand& band = step_bands_.band(lambda);
            if (band.discarded > 0) {
                if (++steps_since_mass_ == mass_resum_interval) refresh_mass_bound();
                count_discarded(band, b.location);
            }
            const KernelBand kernel = band.kernel();
            if (options_.accumulate_crossing) crossing_.add(overshoot(len, kernel, current_ + lo_, lo_, mu));
            convolve_banded(len, kernel, current_ + lo_, scratch_ + lo_);
            std::swap(current_, scratch_);
        }
        if (b.tag == END) return false;
        if (b.tag == G_STEP) {
            if (options_.accumulate_crossing && current_[lo_] != 0) {
                crossing_.add(current_[lo_] * continuation_weight(lo_, mu));
            }
            current_[lo_] = 0;
            scratch_[lo_] = 0;
            ++lo_;
        } else {
            assert(b.tag == H_STEP);
            ++hi_;
            current_[hi_] = 0;
            scratch_[hi_] = 0;
        }
        prev_ = b.location;
        prev_low_ = low(b);
        return true;
    }

    // The bounds i .. end-1 as one block, if its interior is not empty; false (nothing done)
    // otherwise.
    bool try_block(std::size_t i, std::size_t end) {
        int lower_steps = 0;
        for (std::size_t t = i; t < end; ++t) lower_steps += bounds_[t].tag == G_STEP ? 1 : 0;
        const int upper_steps = static_cast<int>(end - i) - lower_steps;
        const int lo0 = lo_, hi0 = hi_;
        const int lo_end = lo0 + lower_steps, hi_end = hi0 + upper_steps;
        const double block_location = bounds_[end - 1].location;
        const double block_low = low(bounds_[end - 1]);
        const long double block_rate = rate(prev_, prev_low_, block_location, block_low);
        // Bounds at one location move nothing: the single steps skip their sums.
        if (block_rate == 0) return false;
        const PoissonPMFBand& band = block_bands_.band(block_rate);
        const int reach = band.last;
        // The interior must hold at least two thirds of the window: where the strips cover much
        // of it, a block saves little, and on narrow windows of tiny probabilities (the mass
        // decaying by orders of magnitude) its extra additions of the strips into the interior
        // cost digits: against the quad truth, up to 3e-14 of p at n = 10^5 with p = 2e-33 with
        // no rule, and 1.2e-14 with p = 1e-18 (a window of 105 counts) with a rule of one half,
        // 4.1e-15 with two thirds.
        if (3 * (hi0 - reach + 1 - lo_end) < 2 * (hi0 - lo0 + 1)) return false;

        refresh_mass_bound();
        // Interior and lower-strip paths beyond the reach, and the band's lower tail: the
        // interior and the lower strip are disjoint parts of the mass.
        count_discarded(band, block_location);

        // Strip sources out of the window: lower lo0 .. lo_end-1, upper s .. hi0.
        const int s = hi0 - reach + 1;
        const int lower_cap = lo_end - 1 + reach;  // the lower strip's paths stay at most here
        // Each strip vector has reach + 1 zeros in front (no step band of the block reaches
        // further, see padded_sum) and room for the padded sums behind.
        strip_padding_ = reach + 1;
        const auto strip_size = [&](int counts) {
            return static_cast<std::size_t>(strip_padding_) + static_cast<std::size_t>(counts) +
                   static_cast<std::size_t>(banded_padding);
        };
        lower_a_.assign(strip_size(lower_cap - lo0 + 1), 0.0);
        lower_b_.assign(lower_a_.size(), 0.0);
        std::copy(current_ + lo0, current_ + lo_end, lower_a_.begin() + strip_padding_);
        std::fill(current_ + lo0, current_ + lo_end, 0.0);
        upper_a_.assign(strip_size(hi_end - s + 1), 0.0);
        upper_b_.assign(upper_a_.size(), 0.0);
        std::copy(current_ + s, current_ + hi0 + 1, upper_a_.begin() + strip_padding_);
        std::fill(current_ + s, current_ + hi0 + 1, 0.0);
        lower_mass_ = mass_bound(lower_a_.data() + strip_padding_, lo_end - lo0);
        upper_mass_ = mass_bound(upper_a_.data() + strip_padding_, hi0 - s + 1);
        // A strip whose whole truncation at the relaxed tail bound (a band a step, each
        // leaving out at most that share of the strip's mass) stays within the tail bound's
        // share of the window's mass, what the block's own band may leave out, takes the
        // shorter bands: far from the paths (a crossing probability of 1e-14 leaves the edges
        // almost empty) the strips then cost what they cost for p alone, and each adds to the
        // run's truncation bound at most what the block's own band may (the strips' steps end
        // before the block, where a left-out path weighs less).
        const auto relaxed = [&](double mass, int steps) {
            return relaxed_strips_ &&
                   mass * options_.relaxed_strip_tail_bound * (steps + 1) <= mass_bound_ * options_.tail_bound;
        };
        lower_bands_ = relaxed(lower_mass_, lower_steps) ? &relaxed_strip_bands_ : &strip_bands_;
        upper_bands_ = relaxed(upper_mass_, upper_steps) ? &relaxed_upper_strip_bands_ : &upper_strip_bands_;

        // Interior: sources lo_end .. s-1 (the rest of lo_end .. hi0 now holds 0), landing on
        // lo_end .. hi0.
        // Below lo_end the vector holds 0 (the lower strip is out, below lo0 is outside the
        // window), and the padding holds 0 below count 0.
        // The two strips and the interior's chunks are independent (each writes a vector or a
        // stretch of one of its own): tasks 0 and 1 are the strips, the longest serial pieces,
        // taken first; the rest are the interior's chunks.
        const int interior = hi0 - lo_end + 1;
        const bool padded = lo_end - reach >= -front_padding;
        int chunk = interior;
        if (padded && team_->size() > 1 && interior >= parallel_interior) {
            const int pieces = chunks_per_thread * team_->size();
            chunk = std::max(interior_chunk_multiple, (interior / pieces + interior_chunk_multiple - 1) /
                                                          interior_chunk_multiple * interior_chunk_multiple);
        }
        const int chunks = (interior + chunk - 1) / chunk;
        const KernelBand kernel = band.kernel();
        int written = interior;
        lower_terms_.clear();
        upper_terms_.clear();
        const WorkTeam::Task task = [&](std::size_t t) {
            if (t == 0) {
                lower_strip(i, end, lo0, lower_cap, lower_terms_);
            } else if (t == 1) {
                upper_strip(i, end, s, hi0, upper_terms_);
            } else if (!padded) {
                convolve_banded(interior, kernel, current_ + lo_end, scratch_ + lo_end);
            } else {
                const int begin = static_cast<int>(t - 2) * chunk;
                const int size = std::min(chunk, interior - begin);
                const int end_written =
                    convolve_banded_padded(size, kernel, current_ + lo_end + begin, scratch_ + lo_end + begin);
                if (begin + size == interior) written = begin + end_written;
            }
        };
        if (chunks > 1) {
            team_->run(2 + static_cast<std::size_t>(chunks), task);
        } else {
            for (std::size_t t = 0; t < 3; ++t) task(t);
        }
        std::fill(scratch_ + lo0, scratch_ + lo_end, 0.0);
        std::fill(scratch_ + hi0 + 1, scratch_ + std::max(hi_end + 1, lo_end + written), 0.0);

        // The strips' terms in the order of a serial run: the lower strip's, then the upper's.
        for (const double d : lower_terms_.discarded) result_.discarded += d;
        for (const double d : upper_terms_.discarded) result_.discarded += d;
        for (const double c : lower_terms_.crossing) crossing_.add(c);
        for (const double c : upper_terms_.crossing) crossing_.add(c);
        add_into(scratch_ + lo_end, lower_a_.data() + strip_padding_ + (lo_end - lo0), lower_cap - lo_end + 1);
        add_into(scratch_ + s, upper_a_.data() + strip_padding_, hi_end - s + 1);

        // The old vector is now outside the new window only on lo0 .. lo_end-1 and s .. hi0,
        // both cleared above; inside it the next banded sum overwrites it.
        std::swap(current_, scratch_);
        lo_ = lo_end;
        hi_ = hi_end;
        prev_ = block_location;
        prev_low_ = block_low;
        steps_since_mass_ = 0;
        ++result_.blocks;
        return true;
    }

    // The lower strip, counts lo0 .. cap in lower_a_ (index count - lo0), through the block's
    // lower steps; the upper steps cannot concern it (cap < hi0).
    void lower_strip(std::size_t i, std::size_t end, int lo0, int cap, StripTerms& terms) {
        double* x = lower_a_.data() + strip_padding_;
        double* y = lower_b_.data() + strip_padding_;
        int lo = lo0;
        double from = prev_, from_low = prev_low_;
        const auto advance = [&](const Bound& bound) {
            const double to = bound.location, to_low = low(bound);
            const long double lambda = rate(from, from_low, to, to_low);
            from = to;
            from_low = to_low;
            if (lambda == 0) return;
            const PoissonPMFBand& band = lower_bands_->band(lambda);
            count_discarded(band, to, lower_mass_, terms);
            padded_sum(cap - lo + 1, band.kernel(), x + (lo - lo0), y + (lo - lo0));
            std::swap(x, y);
        };
        for (std::size_t t = i; t < end; ++t) {
            if (bounds_[t].tag != G_STEP) continue;
            advance(bounds_[t]);
            double& caught = x[lo - lo0];
            if (options_.accumulate_crossing && caught != 0) {
                terms.crossing.push_back(caught * continuation_weight(lo, intensity_ * room_after(from, from_low)));
            }
            caught = 0;
            y[lo - lo0] = 0;
            ++lo;
        }
        advance(bounds_[end - 1]);
        if (x != lower_a_.data() + strip_padding_) std::swap(lower_a_, lower_b_);
    }

    // The upper strip, counts s .. hi in upper_a_ (index count - s), through the block's upper
    // steps, with the overshoot above each upper edge; the lower steps cannot concern it (its
    // counts are above lo_end - 1).
    void upper_strip(std::size_t i, std::size_t end, int s, int hi, StripTerms& terms) {
        double* x = upper_a_.data() + strip_padding_;
        double* y = upper_b_.data() + strip_padding_;
        double from = prev_, from_low = prev_low_;
        const auto advance = [&](const Bound& bound) {
            const double to = bound.location, to_low = low(bound);
            const long double lambda = rate(from, from_low, to, to_low);
            from = to;
            from_low = to_low;
            if (lambda == 0) return;
            const PoissonPMFBand& band = upper_bands_->band(lambda);
            count_discarded(band, to, upper_mass_, terms);
            const KernelBand kernel = band.kernel();
            const int len = hi - s + 1;
            if (options_.accumulate_crossing) {
                terms.crossing.push_back(overshoot(len, kernel, x, s, intensity_ * room_after(to, to_low)));
            }
            padded_sum(len, kernel, x, y);
            std::swap(x, y);
        };
        for (std::size_t t = i; t < end; ++t) {
            if (bounds_[t].tag != H_STEP) continue;
            advance(bounds_[t]);
            ++hi;
            x[hi - s] = 0;
            y[hi - s] = 0;
        }
        advance(bounds_[end - 1]);
        if (x != upper_a_.data() + strip_padding_) std::swap(upper_a_, upper_b_);
    }

    // A banded sum on a strip vector: the vector kernel throughout when the strip's front
    // padding covers the band (the counts below the strip's window hold 0: removed at a lower
    // step, or never reached). What it writes behind the window stands for counts beyond the
    // window and is never read into it: an output reads only inputs at or below its count.
    void padded_sum(int size, const KernelBand& kernel, const double* x, double* y) const {
        if (kernel.last <= strip_padding_) {
            convolve_banded_padded(size, kernel, x, y);
        } else {
            convolve_banded(size, kernel, x, y);
        }
    }

    double intensity_;
    TwoSidedEngineOptions options_;
    std::vector<Bound> bounds_;
    BoundLows low_;  // the low parts of the bounds, with options.step_lows
    int m_;
    bool plain_crossing_;
    PoissonPMFBands step_bands_;
    PoissonPMFBands strip_bands_;        // the lower strip's
    PoissonPMFBands upper_strip_bands_;  // the upper strip's: the strips may run at once
    // The strips' bands at options.relaxed_strip_tail_bound, for the strips that hold little
    // of the window's mass, and the bands each strip of the current block takes.
    bool relaxed_strips_;
    PoissonPMFBands relaxed_strip_bands_;
    PoissonPMFBands relaxed_upper_strip_bands_;
    PoissonPMFBands* lower_bands_ = &strip_bands_;
    PoissonPMFBands* upper_bands_ = &upper_strip_bands_;
    PoissonPMFBands block_bands_;
    std::vector<double> buffer_a_, buffer_b_;
    std::vector<double> lower_a_, lower_b_, upper_a_, upper_b_;
    StripTerms lower_terms_, upper_terms_;
    WorkTeam* team_ = nullptr;
    int strip_padding_ = 0;
    double lower_mass_ = 0, upper_mass_ = 0;  // the strips' masses at the block's start, bounded
    double* current_ = nullptr;               // the count distribution at the last bound
    double* scratch_ = nullptr;
    // Admissible counts are lo_ .. hi_; outside the window both vectors hold 0.
    int lo_ = 0, hi_ = 0;
    double prev_ = 0, prev_low_ = 0;
    // The total mass never grows, so a sum taken now and then bounds it until the next one.
    double mass_bound_ = 1;
    int steps_since_mass_ = 0;
    CompensatedSum crossing_;
    TwoSidedResult result_;
    bandcore::detail::CancelPoll poll_;
};

// The threads of one run: options.threads, or for 0 the call's share (threads_for_one_call)
// where the windows can be wide enough to split, at most useful_threads.
int block_engine_threads(const TwoSidedEngineOptions& options, int counts) {
    if (options.threads > 0) return options.threads;
    return counts < parallel_counts ? 1 : std::min(useful_threads, threads_for_one_call());
}
}  // namespace

TwoSidedResult two_sided_block_recursion(double intensity, const std::vector<double>& g_steps,
                                         const std::vector<double>& h_steps, const TwoSidedEngineOptions& options) {
    if (options.step_lows != nullptr ? exact_steps_cross(g_steps, h_steps, *options.step_lows)
                                     : boundaries_cross(g_steps, h_steps, options.print_crossing_notice)) {
        TwoSidedResult result;
        result.crossing = 1;
        result.boundaries_cross = true;
        return result;
    }
    BlockEngine engine(intensity, g_steps, h_steps, options);
    TwoSidedResult result;
    with_work_team(block_engine_threads(options, static_cast<int>(h_steps.size()) + 1),
                   [&](WorkTeam& team) { result = engine.run(team); });
    return result;
}

namespace {
// BANDCORE_TWO_SIDED_ENGINE=stepwise in the environment makes every caller take the
// step-by-step engine (the programs' records as they were before the block engine).
bool stepwise_forced() {
    static const bool forced = [] {
        const char* engine = std::getenv("BANDCORE_TWO_SIDED_ENGINE");
        return engine != nullptr && std::string(engine) == "stepwise";
    }();
    return forced;
}
}  // namespace

bool block_engine_selected(const TwoSidedEngineOptions& options) {
    return options.method == TwoSidedMethod::block && !stepwise_forced();
}

TwoSidedResult two_sided_poisson_recursion(double intensity, const std::vector<double>& g_steps,
                                           const std::vector<double>& h_steps, const TwoSidedEngineOptions& options) {
    return block_engine_selected(options) ? two_sided_block_recursion(intensity, g_steps, h_steps, options)
                                          : two_sided_poisson_recursion_stepwise(intensity, g_steps, h_steps, options);
}

}  // namespace bandcore::detail
