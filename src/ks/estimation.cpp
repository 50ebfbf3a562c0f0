/*
 * Fits the free parameters of a named family to a sample, and tests that fit with a parametric
 * bootstrap of the KS statistic. The family text is resolved to a registry entry plus any fixed
 * parameters, the entry estimates the rest, and the resulting spec is parsed into a Distribution.
 * The bootstrap draws samples from the fitted law, refits the family to each and counts the
 * statistics that reach the observed one, so the p-value allows for the parameters having been
 * estimated from the data.
 */
#include <bandcore/errors.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/families.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/text_conversions.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "ks/family_registry.hpp"
#include "numerics/parallel_for.hpp"

namespace bandcore {
namespace {
[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

// A D* within this relative distance of D_n counts as reaching it: the statistic of a discrete
// F takes few values, and the same value computed from other counts may differ in the last bit.
constexpr double statistic_tie_tolerance = 1e-12;

// A fittable family as given: "normal", or "binomial:10" with its fixed parameters.
struct FitFamily {
    const detail::FamilyEntry* entry = nullptr;
    // Empty unless the family has fixed parameters, which come first in its parameter order.
    detail::Parameters fixed;
};

FitFamily family_of(const std::string& text) {
    // Without a colon find gives npos, and substr then takes the whole text as the name.
    const std::size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const detail::FamilyEntry* entry = detail::find_family_entry_or_scipy_name(name);
    // Tested before the general refusal below, which would otherwise answer with the list of
    // families.
    if (entry == nullptr && name == "round") {
        invalid(
            "rounded families (round:H:FAMILY) cannot be estimated yet: test against fixed parameters, "
            "round:H:FAMILY:PARAMETERS");
    }
    if (entry == nullptr || !entry->family.fittable) {
        std::string names;
        for (const std::string& known : fittable_families()) names += (names.empty() ? "" : ", ") + known;
        invalid("cannot estimate the parameters of '" + text + "' (families: " + names + ")");
    }
    const Family& family = entry->family;
    FitFamily fit{entry, {}};
    if (family.fixed_parameters == 0) {
        if (colon != std::string::npos) invalid("family " + name + " takes no fixed parameters");
        return fit;
    }
    // binomial:N, the number of trials given.
    std::string fixed_usage = name;
    // Builds the usage text for the messages: two fixed parameters a and b give "name:a,b".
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
    // resize keeps the fixed values in front and appends 0.5 for the others, so each check can
    // index a full-length list.
    probe.resize(family.parameters.size(), 0.5);
    for (const detail::ParameterCheck& check : entry->checks) {
        if (!check.holds(probe)) invalid("family " + fixed_usage + " needs " + check.needs);
    }
    return fit;
}

// The Distribution is parsed from the same spec that is returned, so the two describe one law. Too
// short a sample throws input_error, which the bootstrap catches for its replicates.
FittedDistribution fit(const FitFamily& family, const std::string& text, const std::vector<double>& sample) {
    require_finite_sample(sample);
    if (sample.size() < 2) invalid("estimating parameters needs at least two values");
    const detail::Parameters parameters = family.entry->fit(sample, family.fixed);
    const std::string spec = detail::family_spec(family.entry->family.name, parameters);
    return {text, parameters, spec, Distribution::parse(spec)};
}
}  // namespace

const std::vector<std::string>& fittable_families() {
    // Built once on the first call; the static makes the returned reference valid for later
    // callers.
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
    BootstrapKsTest result{fit(family, family_text, sample), 0, 1, 0, replicates, seed};
    result.statistic = ks_statistic(sample, result.fit.distribution).value;
    // The margin is relative: an observed 0.2 is reached from 0.2 - 2e-13 on.
    const double threshold = result.statistic * (1 - statistic_tie_tolerance);

    // One entry per replicate: the result does not depend on the number of threads.
    std::vector<char> reached(static_cast<std::size_t>(replicates), 0);
    // Threads write neighbouring entries at the same time, which is sound for char elements but
    // would be a data race in the packed bits of vector<bool>.
    detail::parallel_for(reached.size(), workers, [&](std::size_t b) {
        // Each replicate has its own generator, seeded by both halves of the seed and its index,
        // which fits 32 bits because replicates is at most 10^7.
        std::seed_seq seeds{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                            static_cast<std::uint32_t>(b)};
        std::mt19937_64 rng(seeds);
        const std::vector<double> replicate = family.entry->draw(result.fit.parameters, sample.size(), rng);
        double statistic = 1;  // a replicate the family cannot refit (all values equal) is extreme
        try {
            // The distance is taken to the family refitted to the replicate, not to the law it was
            // drawn from. On input_error the statistic stays 1, the largest possible KS distance,
            // and so counts as reaching the threshold.
            statistic = ks_statistic(replicate, fit(family, family_text, replicate).distribution).value;
        } catch (const input_error&) {}
        reached[b] = statistic >= threshold;
    });
    long total = 0;
    for (char r : reached) total += r;
    const double B = replicates;
    // The observed sample counts as one more draw, so the p-value is never 0: 49 of 999 replicates
    // give 50 / 1000 = 0.05, with a standard error near 0.0069.
    result.pvalue = (1 + static_cast<double>(total)) / (B + 1);
    result.standard_error = std::sqrt(result.pvalue * (1 - result.pvalue) / B);
    return result;
}

}  // namespace bandcore
