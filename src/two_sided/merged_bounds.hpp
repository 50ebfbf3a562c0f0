#ifndef BANDCORE_MERGED_BOUNDS_HPP
#define BANDCORE_MERGED_BOUNDS_HPP

#include <algorithm>
#include <cassert>
#include <vector>

namespace bandcore::detail {

// One step of the merged boundary list of the two-sided engine.
enum BoundTag { H_STEP = 0, G_STEP = 1, END = 2 };

struct Bound {
    double location;
    int tag;
    int index = 0;  // its place in its list of steps (with low parts, see BoundLows)

    bool operator<(const Bound& other) const { return location < other.location; }
};

// Every h step, every g step, sorted by location, then END at 1. The sort is stable and the
// h steps go in first, so at equal locations the upper window opens before the lower one
// closes: with g_steps[i] == h_steps[i] the window [lo, hi] never becomes empty. Step lists
// are non-decreasing, and then merging them gives the same list as the stable sort, in linear
// time and without the sort's buffer, which at n = 10^7 kept the engine from its first look at
// the cancellation token (docs/performance.md).
inline std::vector<Bound> join_all_bounds(const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    assert(h_steps.size() >= g_steps.size());
    std::vector<Bound> bounds;
    bounds.reserve(g_steps.size() + h_steps.size() + 1);
    if (std::is_sorted(h_steps.begin(), h_steps.end()) && std::is_sorted(g_steps.begin(), g_steps.end())) {
        // As the stable sort orders them: at equal locations the h step first.
        std::size_t i = 0, j = 0;
        while (i < h_steps.size() || j < g_steps.size()) {
            if (j == g_steps.size() || (i < h_steps.size() && !(g_steps[j] < h_steps[i]))) {
                bounds.push_back(Bound{h_steps[i++], H_STEP});
            } else {
                bounds.push_back(Bound{g_steps[j++], G_STEP});
            }
        }
    } else {
        for (double location : h_steps) bounds.push_back(Bound{location, H_STEP});
        for (double location : g_steps) bounds.push_back(Bound{location, G_STEP});
        std::stable_sort(bounds.begin(), bounds.end());
    }
    bounds.push_back(Bound{1.0, END});
    return bounds;
}

// The low parts of steps known beyond a double (a band whose steps have exact definitions,
// such as i/n + d): step i of a list lies at steps[i] + low[i] exactly. Null or empty: that
// list's doubles are exact. A low list may be longer than its steps (the first ones count).
struct StepLows {
    const std::vector<double>* g = nullptr;
    const std::vector<double>* h = nullptr;
};

// A step with its low part as a normalised pair: the double is the exact sum rounded to
// nearest and the low part the rest (Knuth's two-sum), so that exact steps compare by their
// double and then by their low part. Without a low part, the step itself.
struct ExactStep {
    double location;
    double low;
    bool operator<(const ExactStep& other) const {
        return location < other.location || (location == other.location && low < other.low);
    }
};
inline ExactStep exact_step(double step, double low) {
    if (low == 0) return {step, 0};
    const double sum = step + low;
    const double v = sum - step;
    return {sum, (step - (sum - v)) + (low - v)};
}

// The steps of a list with their low parts (lows null or empty: 0).
class ExactSteps {
public:
    ExactSteps(const std::vector<double>& steps, const std::vector<double>* lows)
        : steps_(steps), lows_(lows != nullptr && !lows->empty() ? lows : nullptr) {
        assert(lows_ == nullptr || lows_->size() >= steps_.size());
    }
    ExactStep operator[](std::size_t i) const { return exact_step(steps_[i], lows_ == nullptr ? 0.0 : (*lows_)[i]); }
    std::size_t size() const { return steps_.size(); }

private:
    const std::vector<double>& steps_;
    const std::vector<double>* lows_;
};

// The merged list for steps with low parts, ordered by their exact values, the h step first at
// equal values as above; each bound's location is its normalised double and `index` its place
// in its list, from which the engine takes its low part (BoundLows).
inline std::vector<Bound> join_all_bounds(const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                                          const StepLows& step_lows) {
    assert(h_steps.size() >= g_steps.size());
    const ExactSteps g(g_steps, step_lows.g), h(h_steps, step_lows.h);
    std::vector<Bound> bounds;
    bounds.reserve(g_steps.size() + h_steps.size() + 1);
    std::size_t i = 0, j = 0;
    while (i < h.size() || j < g.size()) {
        if (j < g.size() && (i == h.size() || g[j] < h[i])) {
            bounds.push_back(Bound{g[j].location, G_STEP, static_cast<int>(j)});
            ++j;
        } else {
            bounds.push_back(Bound{h[i].location, H_STEP, static_cast<int>(i)});
            ++i;
        }
    }
    bounds.push_back(Bound{1.0, END});
    return bounds;
}

// The low parts of the bounds of that list (0 for END, and for every bound without lows).
class BoundLows {
public:
    BoundLows(const std::vector<double>& g_steps, const std::vector<double>& h_steps, const StepLows* step_lows)
        : g_(g_steps, step_lows == nullptr ? nullptr : step_lows->g),
          h_(h_steps, step_lows == nullptr ? nullptr : step_lows->h) {}
    double operator()(const Bound& b) const {
        if (b.tag == G_STEP) return g_[static_cast<std::size_t>(b.index)].low;
        if (b.tag == H_STEP) return h_[static_cast<std::size_t>(b.index)].low;
        return 0;
    }

private:
    ExactSteps g_, h_;
};

// boundaries_cross (ecdf_conditioning.hpp) for the exact steps, without its notice: more g
// steps than h steps, or a g step below its h step.
inline bool exact_steps_cross(const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                              const StepLows& step_lows) {
    if (g_steps.size() > h_steps.size()) return true;
    const ExactSteps g(g_steps, step_lows.g), h(h_steps, step_lows.h);
    for (std::size_t i = 0; i < g.size(); ++i) {
        if (g[i] < h[i]) return true;
    }
    return false;
}

// The rate intensity * (to - from) of the gap between two bounds at from + from_low and
// to + to_low, in long double, so that a short gap keeps the digits of its ends. Without low
// parts it is the long double difference of the doubles; with them the difference of the
// doubles is taken exactly (Knuth's two-sum) and the low parts are added to it before the one
// rounding to long double: the rate then has the precision of the steps' definition, where the
// doubles alone would give a gap of 1/n at n = 10^5 a relative error of 5e-12.
inline long double gap_rate(double from, double from_low, double to, double to_low, double intensity) {
    if (from_low == 0 && to_low == 0) {
        return (static_cast<long double>(to) - static_cast<long double>(from)) * static_cast<long double>(intensity);
    }
    const double s = to - from;
    const double v = s - to;
    const double error = (to - (s - v)) + (-from - v);  // s + error = to - from exactly
    const double rest = error + (to_low - from_low);
    return (static_cast<long double>(s) + static_cast<long double>(rest)) * static_cast<long double>(intensity);
}

// 1 - (location + low): the room left after a bound (1 - location alone without a low part),
// exact for the steps near 1 where it matters (1 - location is then exact).
inline double room_after(double location, double low) { return (1 - location) - low; }

}  // namespace bandcore::detail

#endif
