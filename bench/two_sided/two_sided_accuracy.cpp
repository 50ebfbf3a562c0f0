// Prints, for every benchmark case, the relative difference of each engine path from the
// exhaustive direct sum (every PMF term, no FFT) as a Markdown table.

#include <chrono>
#include <cmath>
#include <cstdio>

#include <bandcore/two_sided_noncrossing_probability.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>
#include "numerics/poisson_pmf.hpp"
#include "two_sided/two_sided_engine.hpp"
#include "two_sided_cases.hpp"

using bandcore::detail::poisson_pmf;
using bandcore::detail::two_sided_poisson_recursion;
using bandcore::detail::TwoSidedEngineOptions;

int main() {
    std::printf("| case | exhaustive p | 1 - p | fast fft | fast direct | reference fft |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (int i = 0; i < two_sided_case_count(); ++i) {
        const TwoSidedCase c = two_sided_case(i);
        TwoSidedEngineOptions every_term;
        // A bound of zero drops no tail term, which makes this run the yardstick for the other
        // three columns.
        every_term.tail_bound = 0;
        // Takes exactly the first n upper steps; h_steps must hold at least n, or the end iterator
        // would pass the list.
        std::vector<double> h_n(c.h_steps.begin(), c.h_steps.begin() + c.n);
        const std::vector<double> probs = two_sided_poisson_recursion(c.n, c.g_steps, h_n, every_term).probs;
        // Given N(1) = n, the points of a Poisson process of intensity n are distributed as n
        // uniforms. Dividing the joint probability of staying inside and ending at n by P(N(1) =
        // n) therefore gives the probability for the empirical CDF.
        const double exhaustive = probs[c.n] / poisson_pmf(c.n, c.n);
        auto relative = [&](double p) { return std::fabs(p - exhaustive) / exhaustive; };
        const double fast_fft = ecdf_noncrossing_probability(c.n, c.g_steps, c.h_steps, true);
        const double fast_direct = ecdf_noncrossing_probability(c.n, c.g_steps, c.h_steps, false);
        const double reference_fft = ecdf_noncrossing_probability_reference(c.n, c.g_steps, c.h_steps, true);
        std::printf("| %s | %.17g | %.6g | %.2e | %.2e | %.2e |\n", c.name.c_str(), exhaustive, 1 - exhaustive,
                    relative(fast_fft), relative(fast_direct), relative(reference_fft));
        // Shows each row as soon as its case is done, even when stdout is redirected to a file.
        std::fflush(stdout);
    }
}
