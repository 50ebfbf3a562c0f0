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

}  // namespace bandcore::detail

#endif
