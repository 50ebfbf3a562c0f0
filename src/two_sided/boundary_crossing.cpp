// The quiet, namespaced interface to the engines: validation, feasibility, no printing.

#include <bandcore/boundary_crossing.hpp>

#include <bandcore/errors.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "io/step_checks.hpp"
#include "two_sided/ecdf_conditioning.hpp"
#include "two_sided/engine_memory.hpp"
#include "two_sided/two_sided_engine.hpp"

namespace bandcore {
namespace {
using detail::check_n;
using detail::check_steps;

// The n upper steps of the ECDF question. Lists that cannot describe n samples (more than n
// lower steps, fewer than n upper steps) are an input error; false when the boundaries cross.
bool feasible_upper_steps(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                          std::vector<double>& h_n) {
    // The cast relies on n having passed check_n in ecdf; a negative n would turn into a huge
    // count and defeat both size tests.
    const auto count = static_cast<std::size_t>(n);
    if (g_steps.size() > count) {
        throw input_error("Empirical CDF must cross lower boundary g(t) since g(1)==" + std::to_string(g_steps.size()) +
                          " > n and the number of samples is n.");
    }
    // An empty h_steps is let through because it means no upper boundary, not a boundary that ends
    // at 0.
    if (!h_steps.empty() && h_steps.size() < count) {
        throw input_error("empirical CDF must cross upper boundary h(t) since h(1)==" + std::to_string(h_steps.size()) +
                          " < n and the number of samples is n.");
    }
    h_n.assign(count, 0.0);
    if (h_steps.empty()) return true;
    // A count of n samples never exceeds n, so later upper steps cannot matter: with n = 3 and
    // five upper steps, the last two are dropped.
    std::copy(h_steps.begin(), h_steps.begin() + n, h_n.begin());
    // The first size test has already ensured that g_steps is no longer h_n, so only the pairwise
    // comparison can report a crossing here.
    return !detail::boundaries_cross(g_steps, h_n, false);
}

BandProbability ecdf(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                     detail::EcdfWanted wanted) {
    check_n(n);
    // Taken before h_n is allocated, since the estimate includes its 8 bytes per sample, and held
    // until the engine returns. It needs a checked n, but runs before the lists are checked, so a
    // large call can wait or be refused before a bad list is reported.
    const detail::EngineMemoryHold memory(detail::ecdf_engine_bytes(n, g_steps.size()),
                                          [n] { return "n = " + std::to_string(n); });
    check_steps(g_steps, "lower steps");
    check_steps(h_steps, "upper steps");
    std::vector<double> h_n;
    if (!feasible_upper_steps(n, g_steps, h_steps, h_n)) {
        // Crossing boundaries are a valid question, so they are flagged in the result instead of
        // thrown, and the engine is not run.
        BandProbability none;
        none.boundaries_cross = true;
        return none;
    }
    return detail::ecdf_probabilities(n, g_steps, h_n, wanted);
}
}  // namespace

BandProbability ecdf_band_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    return ecdf(n, g_steps, h_steps, detail::EcdfWanted::both);
}

double ecdf_band_noncrossing(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    // Only the number is returned: when the boundaries cross, it is the field's value in a default
    // BandProbability, and the flag is lost.
    return ecdf(n, g_steps, h_steps, detail::EcdfWanted::noncrossing).noncrossing;
}

double ecdf_band_crossing(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    return ecdf(n, g_steps, h_steps, detail::EcdfWanted::crossing).crossing;
}

PoissonBandProbability poisson_band_probability(double intensity, const std::vector<double>& g_steps,
                                                const std::vector<double>& h_steps) {
    // Written as a negated comparison so that NaN is rejected too; infinity fails the second test.
    if (!(intensity >= 0) || intensity > 1e9) throw input_error("the intensity must lie in [0, 10^9]");
    // The last argument asks for the uncapped estimate, as bands here may run past the largest
    // count in h_steps.
    const detail::EngineMemoryHold memory(
        detail::two_sided_engine_bytes(intensity, g_steps.size(), h_steps.size(), true),
        [&] { return detail::poisson_problem(intensity, h_steps.size()); });
    check_steps(g_steps, "lower steps");
    check_steps(h_steps, "upper steps");
    return detail::poisson_probabilities(intensity, g_steps, h_steps, false);
}

}  // namespace bandcore
