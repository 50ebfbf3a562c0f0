#include "two_sample/lattice_band.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "numerics/compensated_sum.hpp"
#include "runtime/cancel_poll.hpp"

namespace bandcore::detail {
namespace {
// The states' probabilities are kept as a vector times 2^scale: when the largest entry falls
// below 2^-rescale_below it is multiplied back to about 1, so that a band the chain rarely
// stays in (P(inside) of 1e-1000) keeps its digits until the end.
constexpr int rescale_below = 600;

// A tail of the block's law is summed until its next term is below this part of the sum.
constexpr double tail_convergence = 1e-18;

// The caller's cancellation token is polled whenever about this many states' updates have been
// done since the last poll (a few milliseconds), in the value-by-value steps and in a block's
// one step alike, whatever the band's width: Ctrl-C is seen within a second.
constexpr std::int64_t poll_work = std::int64_t{1} << 22;

// Counts the work and polls the token once enough of it is done.
class WorkPoll {
public:
    void done(std::int64_t work) {
        left_ -= work;
        if (left_ < 0) {
            poll_();
            left_ = poll_work;
        }
    }

private:
    CancelPoll poll_;
    std::int64_t left_ = 0;  // the first step polls: a token set beforehand stops the call at once
};

// The probability of j x among the t values of a block, given a x among the N before it:
// hypergeometric, t draws from R = M - N values of which K = m - a are x. Its terms are
// built from the mode outwards by the ratio f(j + 1) / f(j) = (K - j)(t - j) / ((j + 1)(L - t + j + 1)),
// L = R - K, unnormalised (1 at the mode), and divided by their sum at the end: a product of
// ratios keeps the relative precision that a pmf from log-gammas of size R log R would lose.
// A side ends at the end of the support, or once it is past [inside_lo, inside_hi] and the
// sum of what lies beyond has converged; sink(j, f) then gets every term.
template <typename Sink>
void block_distribution(std::int64_t K, std::int64_t L, std::int64_t t, std::int64_t inside_lo, std::int64_t inside_hi,
                        std::vector<double>& terms, Sink&& sink) {
    const std::int64_t R = K + L, jmin = std::max<std::int64_t>(0, t - L), jmax = std::min(t, K);
    const std::int64_t mode = std::clamp<std::int64_t>((t + 1) * (K + 1) / (R + 2), jmin, jmax);
    const auto ratio_up = [&](std::int64_t j) {  // f(j + 1) / f(j)
        return static_cast<double>(K - j) * static_cast<double>(t - j) /
               (static_cast<double>(j + 1) * static_cast<double>(L - t + j + 1));
    };
    // Below the mode first (stored reversed), then the mode and above.
    terms.clear();
    double f = 1, beyond = 0;
    std::int64_t low = mode;
    for (std::int64_t j = mode - 1; j >= jmin; --j) {
        f /= ratio_up(j);
        if (f == 0) break;
        terms.push_back(f);
        low = j;
        if (j < inside_lo) {
            beyond += f;
            if (f < tail_convergence * beyond) break;
        }
    }
    std::reverse(terms.begin(), terms.end());
    terms.push_back(1);
    f = 1;
    beyond = 0;
    for (std::int64_t j = mode + 1; j <= jmax; ++j) {
        f *= ratio_up(j - 1);
        if (f == 0) break;
        terms.push_back(f);
        if (j > inside_hi) {
            beyond += f;
            if (f < tail_convergence * beyond) break;
        }
    }
    CompensatedSum total;
    for (double v : terms) total.add(v);
    const double scale = 1 / total.value();
    for (std::size_t i = 0; i < terms.size(); ++i) sink(low + static_cast<std::int64_t>(i), terms[i] * scale);
}
}  // namespace

std::int64_t default_stepwise_block_limit() {
    static const bool stepwise = [] {
        const char* engine = std::getenv("BANDCORE_TWO_SAMPLE_ENGINE");
        return engine != nullptr && std::string(engine) == "stepwise";
    }();
    return stepwise ? std::numeric_limits<std::int64_t>::max() : 16;
}

LatticeProbabilities lattice_band_probability(const LatticeBand& band) {
    const std::int64_t m = band.m, n = band.n, M = m + n;
    assert(band.ends.empty() || band.ends.back() == M);
    const std::size_t blocks = band.ends.empty() ? static_cast<std::size_t>(M) : band.ends.size();
    WorkPoll poll;
    // p[i] is the probability (times 2^scale) that a = first + i x are among the first N values.
    std::vector<double> p = {1.0}, next, terms;
    std::int64_t first = 0, N = 0;
    int scale = 0;
    CompensatedSum outside;  // in units of 2^0
    bool outside_underflow = false;
    bool lost = false;  // a reachable state's probability underflowed
    const auto add_outside = [&](double scaled) {
        if (scaled <= 0) return;
        const double value = std::ldexp(scaled, scale);
        if (value == 0 || !std::isnormal(value)) outside_underflow = true;
        outside.add(value);
    };
    // The result once the chain has ended, with `stayed` (times 2^scale) still inside. Where a
    // state underflowed, a crossing probability near the smallest doubles may have lost it:
    // below 2^-960 (1e-289) it is reported as underflowed.
    const auto result_with = [&](double stayed) {
        LatticeProbabilities result;
        result.inside = std::ldexp(stayed, scale);
        result.outside = outside.value();
        result.underflow = (stayed > 0 && result.inside < std::numeric_limits<double>::min()) ||
                           ((outside_underflow || lost) && result.outside < std::ldexp(1.0, -960));
        return result;
    };
    for (std::size_t k = 0; k < blocks; ++k) {
        const std::int64_t end = band.ends.empty() ? static_cast<std::int64_t>(k) + 1 : band.ends[k];
        if (end - N > band.stepwise_block_limit) {
            // The block in one step to its end, where the band is applied at once.
            const LatticeInterval allowed = band.interval(end);
            const std::int64_t t = end - N;
            const std::int64_t lo = std::max(allowed.lo, first),
                               hi = std::min(allowed.hi, first + static_cast<std::int64_t>(p.size()) - 1 + t);
            next.assign(lo <= hi ? static_cast<std::size_t>(hi - lo + 1) : 0, 0.0);
            CompensatedSum left;
            for (std::size_t i = 0; i < p.size(); ++i) {
                if (p[i] == 0) continue;
                const std::int64_t a = first + static_cast<std::int64_t>(i);
                const double weight = p[i];
                block_distribution(m - a, n - (N - a), t, lo - a, hi - a, terms, [&](std::int64_t j, double f) {
                    const std::int64_t target = a + j;
                    const double mass = weight * f;
                    if (mass < std::numeric_limits<double>::min()) lost = true;
                    if (target >= lo && target <= hi) {
                        next[static_cast<std::size_t>(target - lo)] += mass;
                    } else {
                        left.add(mass);
                    }
                });
                poll.done(static_cast<std::int64_t>(terms.size()) + 1);
            }
            add_outside(left.value());
            N = end;
            if (lo > hi) return result_with(0);
            p.swap(next);
            first = lo;
        }
        // The values of the block, one at a time: the next is an x with probability
        // (m - a) / (M - N), a y with (n - (N - a)) / (M - N).
        for (; N < end; ++N) {
            poll.done(static_cast<std::int64_t>(p.size()));
            // Out of place, so that the loop has no dependence from one state to the next.
            const double per_value = 1.0 / static_cast<double>(M - N);
            const double x_left = static_cast<double>(m - first), y_left = static_cast<double>(n - (N - first));
            const std::size_t size = p.size();
            next.resize(size + 1);
            next[0] = p[0] * (y_left * per_value);
            for (std::size_t i = 1; i < size; ++i) {
                const double j = static_cast<double>(i);
                next[i] = (p[i] * (y_left + j) + p[i - 1] * (x_left - j + 1)) * per_value;
            }
            next[size] = p[size - 1] * ((x_left - static_cast<double>(size) + 1) * per_value);
            p.swap(next);
        }
        // At the block's end the band: what lies outside [lo, hi] leaves it for good.
        const std::int64_t last = first + static_cast<std::int64_t>(p.size()) - 1;
        const LatticeInterval allowed = band.interval(N);
        const std::int64_t lo = std::max(allowed.lo, first), hi = std::min(allowed.hi, last);
        if (lo > hi) {
            CompensatedSum all;
            for (double v : p) all.add(v);
            add_outside(all.value());
            return result_with(0);
        }
        // A state the chain reaches whose probability is below the smallest normal double
        // (an extreme labelling, 1 / C(m + n, m) and less) has lost its digits or become 0.
        const std::int64_t reach_lo = std::max<std::int64_t>(0, N - n), reach_hi = std::min(N, m);
        const auto note_lost = [&](std::int64_t a, double v) {
            if (a >= reach_lo && a <= reach_hi && v < std::numeric_limits<double>::min()) lost = true;
        };
        CompensatedSum left;
        for (std::int64_t a = first; a < lo; ++a) {
            left.add(p[static_cast<std::size_t>(a - first)]);
            note_lost(a, p[static_cast<std::size_t>(a - first)]);
        }
        for (std::int64_t a = hi + 1; a <= last; ++a) {
            left.add(p[static_cast<std::size_t>(a - first)]);
            note_lost(a, p[static_cast<std::size_t>(a - first)]);
        }
        add_outside(left.value());
        p.erase(p.begin() + (hi - first + 1), p.end());
        p.erase(p.begin(), p.begin() + (lo - first));
        first = lo;
        // The distribution of the states falls off towards its ends: they are where it underflows.
        note_lost(first, p.front());
        note_lost(first + static_cast<std::int64_t>(p.size()) - 1, p.back());
        const double largest = *std::max_element(p.begin(), p.end());
        if (largest > 0 && largest < std::ldexp(1.0, -rescale_below)) {
            const int exponent = std::ilogb(largest);
            for (double& v : p) v = std::ldexp(v, -exponent);
            scale += exponent;
        }
    }
    CompensatedSum stayed;
    for (double v : p) stayed.add(v);
    return result_with(stayed.value());
}

}  // namespace bandcore::detail
