// The KS band of a purely discrete F as places of the windowed chain, for large n.

#include "statistics/ks_windowed.hpp"

#include <algorithm>
#include <cmath>

#include <bandcore/errors.hpp>

#include "numerics/clamped_probability.hpp"
#include "statistics/ks_band_steps.hpp"
#include "statistics/ks_checks.hpp"

namespace bandcore::detail {
namespace {
// As ks.cpp: a distance equal to d counts as reaching d within this.
constexpr double jump_test_tolerance = 1e-10;

// The first i in [from, to) with pred(i) (pred false, then true, over the range), or to.
template <typename Pred>
long first_where(long from, long to, Pred&& pred) {
    // Steps before from fail pred and steps from to onwards satisfy it, and mid stays below to, so
    // an empty range returns from without calling pred. With [0, 8) and pred true from 5 on, mid
    // is 4, 6, 5 and the result is 5.
    while (from < to) {
        const long mid = from + (to - from) / 2;
        if (pred(static_cast<int>(mid))) {
            to = mid;
        } else {
            from = mid + 1;
        }
    }
    return from;
}

// Only the last run is compared, so steps must arrive in index order. Both parts must match
// exactly: steps that differ in the low part alone stay separate runs.
void add_step(std::vector<StepRun>& runs, std::pair<double, double> step, long count) {
    if (count <= 0) return;
    if (!runs.empty() && runs.back().value == step.first && runs.back().low == step.second) {
        runs.back().count += count;
    } else {
        runs.push_back({step.first, step.second, count});
    }
}

// The pieces of 0 .. n-1 on which the rule takes one branch: split at the first step whose
// test reaches each end of a jump (and 0).
template <typename Test>
std::vector<long> pieces(int n, const std::vector<double>& bottom, const std::vector<double>& top, Test&& reaches) {
    std::vector<long> cuts = {0, n};
    const auto cut_at = [&](double place) {
        // The search needs a test that, once it reaches a place, does so for every later step. A
        // place no step reaches gives n, which is already a cut.
        cuts.push_back(first_where(0, n, [&](int i) { return reaches(i, place); }));
    };
    cut_at(0);
    for (std::size_t j = 0; j < bottom.size(); ++j) {
        cut_at(bottom[j]);
        cut_at(top[j]);
    }
    // Several places can be reached first at the same step. Sorted and without duplicates, the
    // cuts bound non-empty pieces: 0, 10, 3, 3, 7 becomes 0, 3, 7, 10, that is [0, 3), [3, 7) and
    // [7, 10).
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// Steps of a continuous stretch, one by one; false when there are too many.
template <typename Step>
bool list_steps(std::vector<StepRun>& runs, long from, long to, long& listed, Step&& step) {
    // The counter is shared by all stretches of both boundaries, so the limit is on their total.
    // It is tested before the loop, so a stretch that is too long adds no runs.
    listed += to - from;
    if (listed > most_listed_steps) return false;
    for (long i = from; i < to; ++i) add_step(runs, step(static_cast<int>(i)), 1);
    return true;
}

// The normalised pair of a step, as the engine's interface compares them.
std::pair<double, double> normalised(const StepRun& run) {
    // Knuth's two-sum: the rounded sum and its exact rounding error, so that comparing pairs
    // lexicographically orders the unevaluated sums value + low. Reordering this arithmetic would
    // lose the error term.
    const double sum = run.value + run.low;
    const double v = sum - run.value;
    return {sum, (run.value - (sum - v)) + (run.low - v)};
}

// keep_exact_steps_ascending of ks_band_steps.hpp, on runs.
void keep_runs_ascending(std::vector<StepRun>& runs) {
    // A running maximum, as each run is compared with a predecessor already raised: 0.3, 0.2, 0.25
    // becomes 0.3, 0.3, 0.3. Counts are untouched, so the number of steps is kept.
    for (std::size_t i = 1; i < runs.size(); ++i) {
        if (normalised(runs[i]) < normalised(runs[i - 1])) {
            runs[i].value = runs[i - 1].value;
            runs[i].low = runs[i - 1].low;
        }
    }
}
}  // namespace

std::optional<KsProbabilities> ks_large_n_probabilities(int n, double d, const Distribution& F,
                                                        Alternative alternative) {
    // An empty result means that this path does not apply; once past this test, a band that cannot
    // be put on places is an input error instead.
    if (n <= windowed_from_n || n > max_discrete_ks_n || !F.is_discrete()) return std::nullopt;
    const auto result = ks_windowed_probabilities(n, d, F, alternative);
    if (!result) {
        throw input_error("sample size " + std::to_string(n) + " is above " + std::to_string(max_ks_n) +
                          ", which only a purely discrete F of at most " + std::to_string(most_windowed_jumps) +
                          " atoms, its band on the atoms, allows");
    }
    return result;
}

std::optional<std::vector<ChainPlace>> ks_chain_places(int n, double d, const Distribution& F,
                                                       Alternative alternative) {
    if (F.jumps().size() > most_windowed_jumps) return std::nullopt;
    std::vector<double> bottom, top, bottom_low, top_low;
    for (const Distribution::Jump& jump : F.jumps()) {
        bottom.push_back(jump.bottom);
        top.push_back(jump.top);
        // Just below 1 doubles are spaced far more coarsely than the small complement, so above
        // 0.5 the upper tail supplies a low part. The bottom uses upper_tail_from and the top
        // upper_tail; the two are not interchangeable.
        bottom_low.push_back(jump.bottom > 0.5 ? low_from_upper_tail(jump.bottom, F.upper_tail_from(jump.location))
                                               : 0);
        top_low.push_back(jump.top > 0.5 ? low_from_upper_tail(jump.top, F.upper_tail(jump.location)) : 0);
    }
    const int k = static_cast<int>(bottom.size());
    const KsBandStepRule rule(n, d, jump_test_tolerance, bottom, top, k, bottom_low, top_low);
    long listed = 0;
    std::vector<StepRun> lower, upper;
    if (alternative != Alternative::greater) {
        // The comparison is >= because the branch below tests x < 0, so a step exactly at 0 starts
        // the next piece. The upper boundary uses > to match its z <= 0.
        const auto cuts = pieces(n, bottom, top, [&](int i, double place) { return rule.lower_test(i) >= place; });
        for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
            const long from = cuts[p], to = cuts[p + 1];
            // The first step stands for the whole piece, since the cuts lie wherever the branch
            // can change.
            const double x = rule.lower_test(static_cast<int>(from));
            if (x < 0 || rule.lower_jump(x) >= 0) {
                add_step(lower, rule.lower(static_cast<int>(from)), to - from);
                continue;
            }
            // A continuous stretch: its steps ascend, those beyond 1 are clamped to 1.
            const long clamped = first_where(from, to, [&](int i) { return rule.lower(i).first >= 1; });
            // Without a clamped step this is to. Otherwise the tail becomes one run: from 100, to
            // 1000 and clamped 200 list steps 100 to 203 singly and put the other 796 in a single
            // run.
            const long listed_to = std::min(to, clamped + 4);
            if (!list_steps(lower, from, listed_to, listed, [&](int i) { return rule.lower(i); })) return std::nullopt;
            if (listed_to < to) add_step(lower, rule.lower(static_cast<int>(listed_to)), to - listed_to);
        }
        keep_runs_ascending(lower);
    }
    if (alternative == Alternative::less) {
        upper.push_back({0, 0, n});  // no upper boundary: n steps at 0
    } else {
        const auto cuts = pieces(n, bottom, top, [&](int i, double place) { return rule.upper_test(i) > place; });
        for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
            const long from = cuts[p], to = cuts[p + 1];
            const double z = rule.upper_test(static_cast<int>(from));
            if (z <= 0 || rule.upper_jump(z) >= 0) {
                add_step(upper, rule.upper(static_cast<int>(from)), to - from);
                continue;
            }
            // There is no shortcut for a constant tail here: each step of the stretch counts
            // towards the shared limit.
            if (!list_steps(upper, from, to, listed, [&](int i) { return rule.upper(i); })) return std::nullopt;
        }
        keep_runs_ascending(upper);
    }
    // For Alternative::greater the lower runs are still empty here, whereas Alternative::less
    // passes its missing boundary as n explicit steps.
    return chain_places_of_runs(n, lower, upper);
}

std::optional<KsProbabilities> ks_windowed_probabilities(int n, double d, const Distribution& F,
                                                         Alternative alternative) {
    // NaN has to be caught first, as it would fail both comparisons below and reach the band rule.
    // A d of exactly 1 is still computed, because a distance of 1 can be attained.
    if (std::isnan(d)) throw input_error("the statistic value d is not a number");
    if (d <= 0) return KsProbabilities{1, 0, false};
    if (d > 1) return KsProbabilities{0, 1, false};
    const auto places = ks_chain_places(n, d, F, alternative);
    if (!places) return std::nullopt;
    const BandProbability both = windowed_chain_probability(n, *places);
    return KsProbabilities{clamped_probability(both.crossing), clamped_probability(both.noncrossing), both.underflow};
}

}  // namespace bandcore::detail
