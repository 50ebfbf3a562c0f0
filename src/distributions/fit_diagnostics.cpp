#include <bandcore/fit_diagnostics.hpp>

#include <bandcore/errors.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

#include <bandcore/missing_values.hpp>

#include "distributions/distribution_model.hpp"
#include "distributions/sample_atoms.hpp"

namespace bandcore {
namespace {
std::string shortest(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

std::string count_of(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}
}  // namespace

std::vector<std::string> FitDiagnostics::warnings() const {
    std::vector<std::string> list;
    if (moved_to_atoms > 0) {
        list.push_back(count_of(moved_to_atoms, "value was", "values were") +
                       " within a relative 1e-9 of an atom and counted at it (largest move " + shortest(largest_move) +
                       ")");
    }
    if (off_atoms > 0) {
        list.push_back(
            count_of(off_atoms, "value lies", "values lie") +
            " on no atom of the discrete distribution, outside its support (largest distance to the nearest atom " +
            shortest(largest_off_atom_distance) + ")");
    }
    if (outside_support > 0) {
        list.push_back(count_of(outside_support, "value lies", "values lie") + " outside the support of F");
    }
    if (ties > 0) {
        list.push_back(count_of(ties, "value repeats", "values repeat") +
                       " an earlier one: ties have probability 0 under a continuous F (for values recorded on a grid "
                       "of step H, test against round:H:FAMILY:PARAMETERS)");
    }
    return list;
}

void require_finite_sample(const std::vector<double>& sample) {
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const double x = sample[i];
        if (std::isfinite(x)) continue;
        const char* text = std::isnan(x) ? "nan" : x < 0 ? "-inf" : "inf";
        if (std::isinf(x)) {
            throw input_error(infinite_value_message(
                text, "value " + std::to_string(i + 1) + " of " + std::to_string(sample.size())));
        }
        throw input_error(std::string("the sample holds a value that is not a finite number: ") + text + " (value " +
                          std::to_string(i + 1) + " of " + std::to_string(sample.size()) + ")");
    }
}

CheckedSample check_sample_against(const std::vector<double>& sample, const Distribution& F) {
    require_finite_sample(sample);
    return detail::place_on_atoms(sample, F);
}

CheckedSample detail::place_on_atoms(const std::vector<double>& sample, const Distribution& F) {
    CheckedSample checked;
    checked.values = sample;
    FitDiagnostics& d = checked.diagnostics;
    const bool discrete = F.is_discrete();
    const auto& jumps = F.jumps();
    // The values off F's atoms, where F is continuous: there ties have probability 0 (every
    // value of a continuous F, none of a discrete one, those between the jumps of a mixed one).
    std::vector<double> continuous_part;
    for (double& x : checked.values) {
        if (!jumps.empty()) {
            // The nearest atom: the first at or above x, or the one before it.
            const auto above = std::lower_bound(jumps.begin(), jumps.end(), x,
                                                [](const Distribution::Jump& j, double v) { return j.location < v; });
            double nearest = std::numeric_limits<double>::infinity();
            double atom = x;
            if (above != jumps.end()) {
                nearest = std::fabs(above->location - x);
                atom = above->location;
            }
            if (above != jumps.begin() && std::fabs(std::prev(above)->location - x) < nearest) {
                nearest = std::fabs(std::prev(above)->location - x);
                atom = std::prev(above)->location;
            }
            if (nearest > 0 && nearest <= atom_snap_tolerance * std::max(std::fabs(atom), std::fabs(x))) {
                ++d.moved_to_atoms;
                d.largest_move = std::max(d.largest_move, nearest);
                x = atom;
                continue;
            }
            if (discrete && nearest > 0) {
                // A whole number of the family's support beyond the listed atoms, whose
                // probability lies below the listing's tail cut (poisson:33 at 100): an atom.
                const double unlisted = detail::DistributionAccess::nearest_unlisted_atom(F, x);
                if (unlisted == x) continue;
                if (std::fabs(unlisted - x) <= atom_snap_tolerance * std::max(std::fabs(unlisted), std::fabs(x))) {
                    ++d.moved_to_atoms;
                    d.largest_move = std::max(d.largest_move, std::fabs(unlisted - x));
                    x = unlisted;
                    continue;
                }
                ++d.off_atoms;
                const double distance = std::isnan(unlisted) ? nearest : std::min(nearest, std::fabs(unlisted - x));
                d.largest_off_atom_distance = std::max(d.largest_off_atom_distance, distance);
                continue;  // off the atoms is the finding; outside the support would repeat it
            }
            // On an atom: in the support, also where the atom's probability is below the
            // spacing of the doubles near F, so that F(x-) = F(x) = 1 there.
            if (nearest == 0) continue;
        }
        continuous_part.push_back(x);
        // Beyond the support F is 0 or 1; in a far upper tail F(x-) rounds to 1 within it (the
        // normal's at 30), where a model that knows its upper tail still finds 1 - F(x-) > 0.
        if (F.cdf(x) == 0 || F.upper_tail_from(x) == 0) ++d.outside_support;
    }
    std::sort(continuous_part.begin(), continuous_part.end());
    for (std::size_t i = 1; i < continuous_part.size(); ++i) d.ties += continuous_part[i] == continuous_part[i - 1];
    return checked;
}

FitDiagnostics continuous_support_diagnostics(const std::vector<double>& sample, double low, double high) {
    require_finite_sample(sample);
    FitDiagnostics d;
    for (const double x : sample) d.outside_support += x < low || x > high;
    std::vector<double> sorted = sample;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) d.ties += sorted[i] == sorted[i - 1];
    return d;
}

void require_distribution_values(const std::vector<double>& x, const std::vector<double>& F_at_x) {
    if (x.size() != F_at_x.size()) {
        // A function of one number (math.erf, a scalar branch) given the sample as an array.
        throw input_error("the distribution function gave " + std::to_string(F_at_x.size()) + " value" +
                          (F_at_x.size() == 1 ? "" : "s") + " for " + std::to_string(x.size()) +
                          " sample values: it must give one for each, called with them all at once");
    }
    std::vector<std::size_t> order(x.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    const auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", v);
        return std::string(text);
    };
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t i = order[k];
        if (!(F_at_x[i] >= 0 && F_at_x[i] <= 1)) {
            throw input_error("the distribution function gives " + number(F_at_x[i]) + " at " + number(x[i]) +
                              ", outside [0, 1]: it is not a distribution function");
        }
        if (k > 0 && F_at_x[i] < F_at_x[order[k - 1]]) {
            throw input_error("the distribution function decreases from " + number(F_at_x[order[k - 1]]) + " at " +
                              number(x[order[k - 1]]) + " to " + number(F_at_x[i]) + " at " + number(x[i]) +
                              ": it is not a distribution function");
        }
    }
}

}  // namespace bandcore
