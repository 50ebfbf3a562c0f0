#ifndef BANDCORE_TESTS_QUAD_RECURSION_HPP
#define BANDCORE_TESTS_QUAD_RECURSION_HPP

#include <algorithm>
#include <vector>

#include "quad_truths.hpp"

// The Kolmogorov-Smirnov band of ks_truths.hpp from its definition in quad precision (113
// bits), for a d given as a double: the steps i/n + d and (i+1)/n - d themselves, not their
// roundings to double, whose errors (about 5e-17 each) are a relative 5e-12 of the gaps of 1/n
// at n = 10^5.
struct KSBandQuad {
    std::vector<quad> g_steps, h_steps;
};
inline KSBandQuad ks_band_quad(int n, double d) {
    KSBandQuad band;
    const quad q = d;
    for (int i = 0; i < n; ++i) {
        const quad g = static_cast<quad>(i) / n + q, h = static_cast<quad>(i + 1) / n - q;
        band.g_steps.push_back(g < 1 ? g : 1);
        band.h_steps.push_back(h > 0 ? h : 0);
    }
    return band;
}

// The two-sided Poisson recursion in __float128 with every PMF term (the exhaustive direct
// sum): a truth about 10^17 times more precise than double, for windows of a few hundred.
// Entry k: P(stay strictly between g and h on [0, 1] and N(1) = k). The steps are given in
// quad precision, so that a band with exact definitions (i/n + d: ks_band_quad
// above) has its gaps to 113 bits, not those of the doubles the engine receives; a
// jump of a path past the window's end crosses, so the terms up to the window's width are all
// the non-crossing probabilities need, and the cost is 2n (window)^2 / 2 products.
inline std::vector<quad> poisson_noncrossing_quad(quad intensity, const std::vector<quad>& g_steps,
                                                  const std::vector<quad>& h_steps) {
    struct Step {
        quad location;
        int tag;  // 0: upper step, 1: lower step
    };
    std::vector<Step> steps;
    for (quad h : h_steps) steps.push_back({h, 0});
    for (quad g : g_steps) steps.push_back({g, 1});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.location < b.location; });
    steps.push_back({1, 2});

    const int m = static_cast<int>(h_steps.size()) + 1;
    std::vector<quad> current(m, 0), next(m, 0), pmf(m);
    current[0] = 1;
    int lo = 0, hi = 0;
    quad prev = 0;
    for (const Step& step : steps) {
        const int len = hi - lo + 1;
        const quad lambda = (step.location - prev) * intensity;
        if (lambda > 0) {
            if (lambda > 1000) {
                for (int k = 0; k < len; ++k) pmf[k] = poisson_pmf_quad(lambda, k);
            } else {
                // From p(0) by p(k) = p(k - 1) lambda / k: k roundings of 1e-34 each.
                pmf[0] = expq(-lambda);
                for (int k = 1; k < len; ++k) pmf[k] = pmf[k - 1] * lambda / k;
            }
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

// The same for steps given as doubles (the doubles are then the steps).
inline std::vector<quad> poisson_noncrossing_quad(quad intensity, const std::vector<double>& g_steps,
                                                  const std::vector<double>& h_steps) {
    return poisson_noncrossing_quad(intensity, std::vector<quad>(g_steps.begin(), g_steps.end()),
                                    std::vector<quad>(h_steps.begin(), h_steps.end()));
}

// P(g < n F_n < h on [0, 1]) for n uniforms, with an empty h meaning no upper boundary.
inline quad ecdf_noncrossing_quad(int n, const std::vector<quad>& g_steps, const std::vector<quad>& h_steps) {
    std::vector<quad> h_n(n, 0);
    if (!h_steps.empty()) std::copy(h_steps.begin(), h_steps.begin() + n, h_n.begin());
    return poisson_noncrossing_quad(n, g_steps, h_n)[n] / poisson_pmf_quad(n, n);
}
inline quad ecdf_noncrossing_quad(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    return ecdf_noncrossing_quad(n, std::vector<quad>(g_steps.begin(), g_steps.end()),
                                 std::vector<quad>(h_steps.begin(), h_steps.end()));
}

#endif
