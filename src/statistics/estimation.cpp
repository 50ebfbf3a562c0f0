#include <bandcore/errors.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/families.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/text_conversions.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "distributions/distribution_model.hpp"
#include "distributions/family_registry.hpp"
#include "distributions/likelihood_fits.hpp"
#include "runtime/parallel_for.hpp"

namespace bandcore {
namespace {
[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

// A D* within this relative distance of D_n counts as reaching it: the statistic of a discrete
// F takes few values, and the same value computed from other counts may differ in the last bit.
constexpr double statistic_tie_tolerance = 1e-12;

// A fittable family as given: "normal", or "binomial:10" with its fixed parameters; for
// "round:H:FAMILY" (or "round:H,D:FAMILY"), the continuous FAMILY recorded on the grid of step H
// (step > 0).
struct FitFamily {
    const detail::FamilyEntry* entry = nullptr;
    detail::Parameters fixed;
    double step = 0;
    std::string step_text;
    detail::RecordingGrid grid;
};

FitFamily family_of(const std::string& text);

FitFamily rounded_family_of(const std::string& text) {
    const std::string rest = text.substr(6);  // after "round:"
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) invalid("family round:H:FAMILY needs a step H and a family");
    FitFamily rounded = family_of(rest.substr(colon + 1));
    if (rounded.step > 0 || rounded.entry->family.discrete) invalid("family round:H:FAMILY needs a continuous FAMILY");
    // The uniform's ends would be sought inside the outer cells, where its likelihood is not smooth.
    if (rounded.entry->family.name == "uniform") {
        invalid("family round:H:uniform cannot be estimated; fit uniform to the values as recorded");
    }
    rounded.grid = detail::parse_recording_grid(rest.substr(0, colon), "family round");
    rounded.step = rounded.grid.step;
    rounded.step_text = rounded.grid.text;
    return rounded;
}

FitFamily family_of(const std::string& text) {
    if (text.rfind("round:", 0) == 0) return rounded_family_of(text);
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const detail::FamilyEntry* entry = detail::find_family_entry_or_scipy_name(name);
    if (entry == nullptr && name == "round") invalid("family round:H:FAMILY needs a step H and a family");
    if (entry == nullptr || !entry->family.fittable) {
        std::string names;
        for (const std::string& known : fittable_families()) names += (names.empty() ? "" : ", ") + known;
        invalid("cannot estimate the parameters of '" + text + "' (families: " + names +
                ", and round:H:FAMILY for a continuous one)");
    }
    const Family& family = entry->family;
    FitFamily fit{entry, {}, 0, {}, {}};
    if (family.fixed_parameters == 0) {
        if (colon != std::string::npos) invalid("family " + name + " takes no fixed parameters");
        return fit;
    }
    // binomial:N, the number of trials given.
    std::string fixed_usage = name;
    for (int i = 0; i < family.fixed_parameters; ++i) fixed_usage += (i ? "," : ":") + family.parameters[i];
    if (colon == std::string::npos) invalid("family " + name + " needs its fixed parameters: " + fixed_usage);
    try {
        fit.fixed = detail::parse_family_parameters(name, text.substr(colon + 1),
                                                    static_cast<std::size_t>(family.fixed_parameters));
    } catch (const input_error&) {
        invalid("family " + fixed_usage + " needs " + fixed_usage.substr(name.size() + 1) + " given as numbers");
    }
    // The fixed parameters' own checks, with the fitted ones at a valid value.
    detail::Parameters probe = fit.fixed;
    probe.resize(family.parameters.size(), 0.5);
    for (const detail::ParameterCheck& check : entry->checks) {
        if (!check.holds(probe)) invalid("family " + fixed_usage + " needs " + check.needs);
    }
    return fit;
}

// The cells k H of a sample recorded on the grid of round:H:FAMILY, with how many values each holds.
std::vector<std::pair<double, double>> grid_cells(const FitFamily& family, const std::vector<double>& sample) {
    const double H = family.step;
    const std::string step_text = family.step_text.substr(0, family.step_text.find(','));
    std::vector<double> cells;  // k of each value, sorted
    for (double x : sample) {
        const double k = std::round(x / H);
        if (!(std::fabs(x / H - k) <= 1e-6) || !(std::fabs(k) < 4503599627370496.0)) {
            char value[40];
            std::snprintf(value, sizeof value, "%.17g", x);
            invalid("family round:" + family.step_text + ":" + family.entry->family.name + ": the value " + value +
                    " is not a multiple of the step " + step_text);
        }
        cells.push_back(k);
    }
    std::sort(cells.begin(), cells.end());
    std::vector<std::pair<double, double>> counts;  // (k, how many)
    for (double k : cells) {
        if (counts.empty() || counts.back().first != k) counts.emplace_back(k, 0);
        counts.back().second += 1;
    }
    return counts;
}

// The multinomial log-likelihood of the grid's cells, sum_k c_k log(G(upper end) - G(lower end))
// (G((k + 1/2) H) - G((k - 1/2) H) for rounding to the nearest),
// is largest at the fitted parameters of round:H:FAMILY: a simplex search over the parameters
// not fixed (positive ones on a log scale), from FAMILY's fit to the values as recorded.
detail::Parameters rounded_fit(const FitFamily& family, const std::vector<double>& sample) {
    const double H = family.step;
    const std::string name = family.entry->family.name;
    const std::vector<std::pair<double, double>> counts = grid_cells(family, sample);
    // The start: FAMILY's fit to the values as recorded; for a family of positive values, a
    // recorded 0 stands for the middle of its cell's positive half, H/4.
    detail::Parameters start;
    try {
        start = family.entry->fit(sample, family.fixed);
    } catch (const input_error&) {
        std::vector<double> positive = sample;
        for (double& x : positive) x = x > 0 ? x : H / 4;
        start = family.entry->fit(positive, family.fixed);
    }
    const std::size_t fixed = family.fixed.size();
    // A free parameter that must be positive (its check fails for its negative) moves on a log scale.
    std::vector<bool> logarithmic(start.size(), false);
    for (std::size_t i = fixed; i < start.size(); ++i) {
        detail::Parameters negated = start;
        negated[i] = -start[i];
        logarithmic[i] =
            start[i] > 0 && std::any_of(family.entry->checks.begin(), family.entry->checks.end(),
                                        [&](const detail::ParameterCheck& c) { return !c.holds(negated); });
    }
    const auto parameters_at = [&](const std::vector<double>& z) {
        detail::Parameters p = start;
        for (std::size_t i = fixed; i < p.size(); ++i) p[i] = logarithmic[i] ? std::exp(z[i - fixed]) : z[i - fixed];
        return p;
    };
    const auto log_likelihood = [&](const std::vector<double>& z) {
        const detail::Parameters p = parameters_at(z);
        for (const detail::ParameterCheck& check : family.entry->checks) {
            if (!check.holds(p)) return -HUGE_VAL;
        }
        const Distribution G = family.entry->make(p, name);
        double total = 0;
        try {
            for (const auto& [k, c] : counts) {
                const double cell = G.cdf(family.grid.cell_upper(k)) - G.cdf(family.grid.cell_lower(k));
                if (!(cell > 0)) return -HUGE_VAL;
                total += c * std::log(cell);
            }
        } catch (const input_error&) {  // parameters where G cannot be evaluated lie outside the search
            return -HUGE_VAL;
        }
        return total;
    };
    std::vector<double> z, steps;
    for (std::size_t i = fixed; i < start.size(); ++i) {
        z.push_back(logarithmic[i] ? std::log(start[i]) : start[i]);
        steps.push_back(logarithmic[i] ? 0.1 : 0.1 * std::max(std::fabs(start[i]), H));
    }
    if (!std::isfinite(log_likelihood(z))) {
        invalid("family round:" + family.step_text + ":" + name +
                ": a value's cell has probability 0 under the family's fit to the values as recorded");
    }
    return parameters_at(detail::simplex_maximum(log_likelihood, z, steps));
}

std::string spec_of(const FitFamily& family, const detail::Parameters& parameters) {
    const std::string spec = detail::family_spec(family.entry->family.name, parameters);
    return family.step > 0 ? "round:" + family.step_text + ":" + spec : spec;
}

FittedDistribution fit(const FitFamily& family, const std::string& text, const std::vector<double>& sample) {
    require_finite_sample(sample);
    if (sample.size() < 2) invalid("estimating parameters needs at least two values");
    const detail::Parameters parameters =
        family.step > 0 ? rounded_fit(family, sample) : family.entry->fit(sample, family.fixed);
    const std::string spec = spec_of(family, parameters);
    return {text,
            parameters,
            spec,
            Distribution::parse(spec),
            family.entry->family.parameters,
            family.entry->family.fixed_parameters};
}

// n values of the fitted family, recorded on the grid for a rounded one.
std::vector<double> draw(const FitFamily& family, const detail::Parameters& parameters, std::size_t n,
                         std::mt19937_64& rng) {
    std::vector<double> values = family.entry->draw(parameters, n, rng);
    if (family.step > 0) {
        for (double& x : values) x = detail::grid_point(family.grid.index_of(x), family.step);
    }
    return values;
}
}  // namespace

const std::vector<std::string>& fittable_families() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Family& family : families()) {
            if (!family.fittable) continue;
            std::string name = family.name;
            for (int i = 0; i < family.fixed_parameters; ++i) name += (i ? "," : ":") + family.parameters[i];
            out.push_back(name);
        }
        return out;
    }();
    return names;
}

FittedDistribution fit_distribution(const std::string& family, const std::vector<double>& sample) {
    return fit(family_of(family), family, sample);
}

BootstrapKsTest bootstrap_ks_test(const std::vector<double>& sample, const std::string& family_text, int replicates,
                                  std::uint64_t seed, int workers) {
    if (replicates < 1 || replicates > 10000000) invalid("the number of bootstrap replicates must lie in 1 .. 10^7");
    const FitFamily family = family_of(family_text);
    BootstrapKsTest result{fit(family, family_text, sample), 0, 1, 0, replicates, seed, {}};
    result.statistic = ks_statistic(sample, result.fit.distribution).value;
    // How the sample fits its fitted F (ties against a continuous fit above all), as every
    // test's result says it.
    result.warnings = check_sample_against(sample, result.fit.distribution).diagnostics.warnings();
    const std::vector<std::string>& notes = result.fit.distribution.notes();
    result.warnings.insert(result.warnings.end(), notes.begin(), notes.end());
    const double threshold = result.statistic * (1 - statistic_tie_tolerance);

    // One entry per replicate: the result does not depend on the number of threads.
    std::vector<char> reached(static_cast<std::size_t>(replicates), 0);
    detail::parallel_for(reached.size(), workers, [&](std::size_t b) {
        std::seed_seq seeds{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                            static_cast<std::uint32_t>(b)};
        std::mt19937_64 rng(seeds);
        const std::vector<double> replicate = draw(family, result.fit.parameters, sample.size(), rng);
        double statistic = 1;  // a replicate the family cannot refit (all values equal) is extreme
        try {
            statistic = ks_statistic(replicate, fit(family, family_text, replicate).distribution).value;
        } catch (const input_error&) {}
        reached[b] = statistic >= threshold;
    });
    long total = 0;
    for (char r : reached) total += r;
    const double B = replicates;
    result.pvalue = (1 + static_cast<double>(total)) / (B + 1);
    result.standard_error = std::sqrt(result.pvalue * (1 - result.pvalue) / B);
    return result;
}

}  // namespace bandcore
