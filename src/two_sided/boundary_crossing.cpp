// The quiet, namespaced interface to the engines: validation, feasibility, no printing.

#include <bandcore/boundary_crossing.hpp>

#include <bandcore/errors.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "io/step_checks.hpp"
#include "two_sided/ecdf_conditioning.hpp"
#include "two_sided/engine_memory.hpp"
#include "two_sided/merged_bounds.hpp"
#include "two_sided/two_sided_engine.hpp"

namespace bandcore {
namespace {
using detail::check_n;
using detail::check_steps;

// The n upper steps of the ECDF question. Lists that cannot describe n samples (more than n
// lower steps, fewer than n upper steps) are an input error; false when the boundaries cross.
bool feasible_upper_steps(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                          std::vector<double>& h_n, const detail::StepLows* lows = nullptr) {
    // Both callers run check_n first: a negative n would wrap to a huge count in this cast, and
    // the length tests below would then compare against nonsense.
    const auto count = static_cast<std::size_t>(n);
    if (g_steps.size() > count) {
        throw input_error("Empirical CDF must cross lower boundary g(t) since g(1)==" + std::to_string(g_steps.size()) +
                          " > n and the number of samples is n.");
    }
    // An empty list passes because it stands for no upper boundary at all. For n = 5, a list of 3
    // steps throws, while one of 7 passes and is cut to its first 5 below.
    if (!h_steps.empty() && h_steps.size() < count) {
        throw input_error("empirical CDF must cross upper boundary h(t) since h(1)==" + std::to_string(h_steps.size()) +
                          " < n and the number of samples is n.");
    }
    // With no upper steps given, the n zeros stay as they are: the upper boundary then stands at n
    // from t = 0, a height n samples cannot exceed, so there is no crossing left to test.
    h_n.assign(count, 0.0);
    if (h_steps.empty()) return true;
    // Reading n elements is in range only because shorter lists were refused above. Steps past the
    // n-th are dropped, since a count of n samples cannot go beyond them.
    std::copy(h_steps.begin(), h_steps.begin() + n, h_n.begin());
    // With low parts the exact steps must be compared: two steps may be equal as doubles and
    // differ only in their low parts, which the plain comparison cannot see.
    return lows != nullptr ? !detail::exact_steps_cross(g_steps, h_n, *lows)
                           : !detail::boundaries_cross(g_steps, h_n, false);
}

BandProbability ecdf(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps,
                     detail::EcdfWanted wanted, const detail::TwoSidedEngineOptions& engine = {}) {
    check_n(n);
    // A named local, so the hold lasts until the function returns and spans the engine run at the
    // end.
    const detail::EngineMemoryHold memory(detail::ecdf_engine_bytes(n, g_steps.size()),
                                          [n] { return "n = " + std::to_string(n); });
    check_steps(g_steps, "lower steps");
    check_steps(h_steps, "upper steps");
    std::vector<double> h_n;
    // Crossing boundaries are an answer, not an input error: the result carries the flag, its
    // other fields keep their defaults, and the engine is not run.
    if (!feasible_upper_steps(n, g_steps, h_steps, h_n)) {
        BandProbability none;
        none.boundaries_cross = true;
        return none;
    }
    return detail::ecdf_probabilities(n, g_steps, h_n, wanted, engine);
}

// The largest low part a step may carry: a correction of a double in [0, 1], not a step of
// its own.
constexpr double largest_low_part = 1e-15;

// The low parts of a list: as many as its steps, each finite and at most largest_low_part in
// size, and the exact steps in [0, 1], not decreasing.
void check_low_parts(const std::vector<double>& steps, const std::vector<double>& lows, const char* which) {
    // Each list is judged alone, so a band may give low parts for one boundary and leave them out
    // for the other.
    if (lows.empty()) return;
    if (lows.size() != steps.size()) {
        throw input_error(std::string(which) + ": " + std::to_string(lows.size()) + " low parts for " +
                          std::to_string(steps.size()) + " steps");
    }
    const detail::ExactSteps exact(steps, &lows);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Written as a negated comparison so that NaN, for which every ordering test is false, is
        // refused as well.
        if (!(std::fabs(lows[i]) <= largest_low_part)) {
            throw input_error(std::string(which) + ": low part " + std::to_string(i) +
                              " is not a number of size at most 1e-15");
        }
        const detail::ExactStep step = exact[i];
        // The range is tested on the exact step, as the double alone can mislead: a step of 1 with
        // low part 1e-17 lies above 1, and a step of 0 with low part -1e-17 lies below 0.
        if (step < detail::ExactStep{0, 0} || detail::ExactStep{1, 0} < step) {
            throw input_error(std::string(which) + ": step " + std::to_string(i) +
                              " with its low part is not in [0, 1]");
        }
        // Equal neighbours pass. Steps 0.5 and 0.5 with low parts 1e-17 and 0 do not: they are
        // level as doubles but decrease exactly.
        if (i > 0 && step < exact[i - 1]) {
            throw input_error(std::string(which) + ": the steps with their low parts decrease at step " +
                              std::to_string(i));
        }
    }
}

BandProbability ecdf(int n, const BoundarySteps& band, detail::EcdfWanted wanted,
                     const detail::TwoSidedEngineOptions& engine = {}) {
    // Without low parts the overload for plain doubles does all the work. Handing over before the
    // hold below is made means the engine's memory is held once, not twice.
    if (band.g_low.empty() && band.h_low.empty()) return ecdf(n, band.g_steps, band.h_steps, wanted, engine);
    check_n(n);
    const detail::EngineMemoryHold memory(detail::ecdf_engine_bytes(n, band.g_steps.size()),
                                          [n] { return "n = " + std::to_string(n); });
    check_steps(band.g_steps, "lower steps");
    check_steps(band.h_steps, "upper steps");
    check_low_parts(band.g_steps, band.g_low, "lower steps");
    // Low parts given without any upper steps fail here on the count, so past this line an empty
    // h_steps implies an empty h_low.
    check_low_parts(band.h_steps, band.h_low, "upper steps");
    // Without upper steps the engine's n upper steps are zeros, without low parts.
    const detail::StepLows lows{&band.g_low, band.h_steps.empty() ? nullptr : &band.h_low};
    std::vector<double> h_n;
    if (!feasible_upper_steps(n, band.g_steps, band.h_steps, h_n, &lows)) {
        BandProbability none;
        none.boundaries_cross = true;
        return none;
    }
    // The caller's options are const, so a copy takes the pointer and keeps the other settings,
    // such as pmf_terms. The pointer refers to the local lows, which in turn points into band, so
    // it must not be kept beyond this call.
    detail::TwoSidedEngineOptions options = engine;
    options.step_lows = &lows;
    return detail::ecdf_probabilities(n, band.g_steps, h_n, wanted, options);
}
}  // namespace

BandProbability ecdf_band_probability(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    return ecdf(n, g_steps, h_steps, detail::EcdfWanted::both);
}

double ecdf_band_noncrossing(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    return ecdf(n, g_steps, h_steps, detail::EcdfWanted::noncrossing).noncrossing;
}

// Crossing is requested as a quantity of its own. Taking 1 - noncrossing would lose small values:
// a crossing probability of 1e-20 would come out as 0 in doubles.
double ecdf_band_crossing(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    return ecdf(n, g_steps, h_steps, detail::EcdfWanted::crossing).crossing;
}

BandProbability ecdf_band_probability(int n, const BoundarySteps& steps) {
    return ecdf(n, steps, detail::EcdfWanted::both);
}

double ecdf_band_noncrossing(int n, const BoundarySteps& steps) {
    return ecdf(n, steps, detail::EcdfWanted::noncrossing).noncrossing;
}

double ecdf_band_crossing(int n, const BoundarySteps& steps) {
    return ecdf(n, steps, detail::EcdfWanted::crossing).crossing;
}

namespace detail {
// Takes the same path as the public functions, with the same checks, but lets the caller choose
// pmf_terms; the other engine options keep their defaults.
BandProbability ecdf_band_probabilities(int n, const BoundarySteps& steps, EcdfWanted wanted, PmfTerms pmf_terms) {
    TwoSidedEngineOptions engine;
    engine.pmf_terms = pmf_terms;
    return ecdf(n, steps, wanted, engine);
}
}  // namespace detail

// No sample size is fixed here, so the list lengths are not held against an n, and both lists
// reach the engine as given, an empty one included.
PoissonBandProbability poisson_band_probability(double intensity, const std::vector<double>& g_steps,
                                                const std::vector<double>& h_steps) {
    // The negated test also refuses NaN; 0 and 1e9 themselves are accepted. This comes first
    // because the memory estimate below is computed from the intensity.
    if (!(intensity >= 0) || intensity > 1e9) throw input_error("the intensity must lie in [0, 10^9]");
    const detail::EngineMemoryHold memory(
        detail::two_sided_engine_bytes(intensity, g_steps.size(), h_steps.size(), true),
        [&] { return detail::poisson_problem(intensity, h_steps.size()); });
    check_steps(g_steps, "lower steps");
    check_steps(h_steps, "upper steps");
    return detail::poisson_probabilities(intensity, g_steps, h_steps, false);
}

}  // namespace bandcore
