// A distribution function given as code: whether it jumps at the sample, and the step function
// on the whole numbers it then is.

#include <bandcore/function_distribution.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <bandcore/errors.hpp>
#include <bandcore/fit_diagnostics.hpp>

#include "distributions/distribution_model.hpp"

namespace bandcore {
namespace {
[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// As integer_support lists a law on the whole numbers: until less than this is left in a tail.
constexpr double negligible_function_tail = 1e-18;

double below(double x) { return std::nextafter(x, -std::numeric_limits<double>::infinity()); }

// F at the points, checked to be one number per point.
std::vector<double> values_at(const DistributionFunction& F, const std::vector<double>& points) {
    std::vector<double> values = F(points);
    if (values.size() != points.size()) {
        invalid("the distribution function did not return one number per point: it is not a distribution function");
    }
    return values;
}

std::vector<double> distinct_sorted(std::vector<double> x) {
    std::sort(x.begin(), x.end());
    x.erase(std::unique(x.begin(), x.end()), x.end());
    return x;
}

// Values of a step function on the whole numbers agree where the function is constant: up to
// the rounding of a distribution function computed from different arguments.
bool same_value(double a, double b) { return std::fabs(a - b) <= 4 * std::numeric_limits<double>::epsilon(); }
}  // namespace

FunctionJumps find_function_jumps(const std::vector<double>& sample, const DistributionFunction& F) {
    require_finite_sample(sample);
    const std::vector<double> x = distinct_sorted(sample);
    const std::size_t n = x.size();
    // Per value: x, the two doubles below it, and the three points of the rule for a jump
    // just below x (R's discrete distribution functions jump at k - 1e-7).
    constexpr std::size_t probes = 6;
    std::vector<double> points(probes * n);
    for (std::size_t i = 0; i < n; ++i) {
        points[i] = x[i];
        points[n + i] = below(x[i]);
        points[2 * n + i] = below(points[n + i]);
        points[3 * n + i] = x[i] - function_jump_offsets[0];
        points[4 * n + i] = x[i] - function_jump_offsets[1];
        points[5 * n + i] = x[i] - function_jump_offsets[2];
    }
    const std::vector<double> values = values_at(F, points);
    // The rule on F's values at the sample itself; at the probes next to them, a continuous F
    // computed in double precision may step down by its rounding (Phi at -1.2 and one double below).
    require_distribution_values(x,
                                std::vector<double>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n)));
    FunctionJumps found;
    for (std::size_t i = 0; i < n; ++i) {
        const auto at = [&](std::size_t probe) { return values[probe * n + i]; };
        const double rise = at(0) - at(1);
        const bool at_x = rise > function_jump_threshold && rise > function_jump_ratio * (at(1) - at(2));
        const double rise_near = at(3) - at(4);
        const bool just_below = at(0) == at(3) && rise_near > function_jump_threshold && at(4) == at(5);
        if (!at_x && !just_below) continue;
        const double jump = at_x ? rise : rise_near;
        ++found.count;
        found.on_whole_numbers = found.on_whole_numbers && std::floor(x[i]) == x[i];
        if (jump > found.largest) {
            found.largest = jump;
            found.largest_at = x[i];
        }
    }
    return found;
}

std::optional<Distribution> discrete_distribution_from_function(const std::vector<double>& sample,
                                                                const DistributionFunction& F,
                                                                const std::string& how_to_pass) {
    if (sample.empty()) invalid("the sample is empty");
    const FunctionJumps jumps = find_function_jumps(sample, F);
    if (jumps.count == 0) return std::nullopt;
    const std::string found = "the distribution function jumps at " + std::to_string(jumps.count) +
                              " of the sample's " + "values (by " + number(jumps.largest) + " at " +
                              number(jumps.largest_at) + "), so it is not continuous";
    const auto refuse = [&](const std::string& why) {
        invalid(found + ", and " + why + ": its other jumps cannot be found from its values; " + how_to_pass);
    };
    if (!jumps.on_whole_numbers) refuse("it jumps off the whole numbers");
    // The whole numbers that matter, from the sample's median outwards, as the library lists its
    // own families, and reaching the sample's smallest and largest values.
    const std::vector<double> x = distinct_sorted(sample);
    const auto one = [&F](long k) { return values_at(F, {static_cast<double>(k)})[0]; };
    const auto [low, high] = std::minmax_element(sample.begin(), sample.end());
    const IntegerSupport reach{static_cast<long>(std::ceil(std::max(*low, -9.0e15))),
                               static_cast<long>(std::floor(std::min(*high, 9.0e15)))};
    // Its lowest whole number: below the sample's smallest value, where F falls under the tail
    // the listing cuts (searched by doubling steps; integer_support bisects from there).
    long lowest = reach.first, step = 1;
    while (lowest > -unbounded_support && one(lowest) >= negligible_function_tail) {
        lowest = std::max(-unbounded_support, lowest - step);
        step *= 2;
    }
    // Above, F's own rounding hides a tail within a few ulps of 1 (a sum of a series may stay
    // that short of 1): such a tail is taken as 0.
    const auto above = [&one](long k) {
        const double tail = 1 - one(k);
        return tail <= 4 * std::numeric_limits<double>::epsilon() ? 0.0 : tail;
    };
    const IntegerSupport support =
        integer_support(lowest, unbounded_support, x[x.size() / 2], one, above, "the distribution function", reach);
    // F at each whole number k listed, and in between: at k + 1/2 and at k + 1 - 1e-6 (short of
    // the jump at k + 1, also where it lies 1e-7 early) it must keep F(k), or F is no step
    // function on the whole numbers.
    const std::size_t count = static_cast<std::size_t>(support.last - support.first + 1);
    std::vector<double> points(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const double k = static_cast<double>(support.first + static_cast<long>(i));
        points[i] = k;
        points[count + i] = k + 0.5;
        points[2 * count + i] = k + 1 - 1e-6;
    }
    const std::vector<double> values = values_at(F, points);
    require_distribution_values(
        std::vector<double>(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(count)),
        std::vector<double>(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count)));
    for (std::size_t i = 0; i < count; ++i) {
        if (!same_value(values[count + i], values[i]) || !same_value(values[2 * count + i], values[i])) {
            refuse("it is not constant between the whole numbers " + number(points[i]) + " and " +
                   number(points[i] + 1));
        }
    }
    std::vector<double> cumulative(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
    // What lies beyond the last number listed is below the tail the listing cuts.
    cumulative.back() = 1;
    Distribution G = detail::integer_distribution(support.first, cumulative, "step function on the whole numbers");
    return G;
}

Distribution tabulated_whole_number_law(long lowest, long highest, double start, const DistributionFunction& cdf,
                                        const DistributionFunction& upper_tail, const std::string& what) {
    if (!std::isfinite(start)) invalid(what + ": invalid parameters (its median is not a number)");
    const auto one = [&what](const DistributionFunction& f, long k) {
        const std::vector<double> value = f({static_cast<double>(k)});
        if (value.size() != 1) invalid(what + ": the distribution function did not return one number per point");
        return value[0];
    };
    const IntegerSupport support = integer_support(
        lowest, highest, start, [&](long k) { return one(cdf, k); }, [&](long k) { return one(upper_tail, k); }, what);
    std::vector<double> points(static_cast<std::size_t>(support.last - support.first + 1));
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = static_cast<double>(support.first + static_cast<long>(i));
    std::vector<double> cumulative = values_at(cdf, points);
    double highest_so_far = -std::numeric_limits<double>::infinity();
    for (double& value : cumulative) {
        if (!std::isfinite(value)) invalid(what + ": its cdf is not a number with these parameters");
        highest_so_far = std::max(highest_so_far, std::min(value, 1.0));  // undoes a rounding that steps down
        value = highest_so_far;
    }
    return Distribution::on_whole_numbers(support.first, cumulative, lowest, highest);
}

}  // namespace bandcore
