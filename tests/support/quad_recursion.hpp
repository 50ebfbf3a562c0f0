#ifndef BANDCORE_TESTS_QUAD_RECURSION_HPP
#define BANDCORE_TESTS_QUAD_RECURSION_HPP

#include <algorithm>
#include <vector>

#include "quad_truths.hpp"

// The two-sided Poisson recursion in __float128 with every PMF term (the exhaustive direct
// sum): a truth about 10^17 times more precise than double, for windows of a few hundred.
// Entry k: P(stay strictly between g and h on [0, 1] and N(1) = k).
inline std::vector<quad> poisson_noncrossing_quad(quad intensity, const std::vector<double>& g_steps,
                                                  const std::vector<double>& h_steps) {
    struct Step {
        double location;
        int tag;  // 0: upper step, 1: lower step
    };
    std::vector<Step> steps;
    for (double h : h_steps) steps.push_back({h, 0});
    for (double g : g_steps) steps.push_back({g, 1});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.location < b.location; });
    steps.push_back({1.0, 2});

    const int m = static_cast<int>(h_steps.size()) + 1;
    std::vector<quad> current(m, 0), next(m, 0), pmf(m);
    current[0] = 1;
    int lo = 0, hi = 0;
    quad prev = 0;
    for (const Step& step : steps) {
        const int len = hi - lo + 1;
        const quad lambda = (static_cast<quad>(step.location) - prev) * intensity;
        if (lambda > 0) {
            for (int k = 0; k < len; ++k) pmf[k] = poisson_pmf_quad(lambda, k);
            for (int i = 0; i < len; ++i) {
                quad sum = 0;
                for (int j = 0; j <= i; ++j) sum += pmf[j] * current[lo + i - j];
                next[lo + i] = sum;
            }
            for (int i = 0; i < len; ++i) current[lo + i] = next[lo + i];
        }
        if (step.tag == 2) break;
        if (step.tag == 1) {
            current[lo] = 0;
            ++lo;
        } else {
            ++hi;
            current[hi] = 0;
        }
        prev = step.location;
    }
    return current;
}

// P(g < n F_n < h on [0, 1]) for n uniforms, with an empty h meaning no upper boundary.
inline quad ecdf_noncrossing_quad(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    std::vector<double> h_n(n, 0.0);
    if (!h_steps.empty()) std::copy(h_steps.begin(), h_steps.begin() + n, h_n.begin());
    return poisson_noncrossing_quad(n, g_steps, h_n)[n] / poisson_pmf_quad(n, n);
}

#endif
