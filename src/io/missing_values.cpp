/*
 * Applies a policy for missing values to a sample held in memory, and words the messages about
 * missing and infinite values. A policy name is parsed into a NanPolicy, which then decides
 * whether NaNs are dropped and counted, refused, or kept and flagged. Refusals are thrown as
 * input_error, and no state is kept between calls.
 */
#include <bandcore/missing_values.hpp>

#include <bandcore/errors.hpp>

#include <cmath>
#include <string>

namespace bandcore {
namespace {
std::string values_count(std::size_t count, const char* what) {
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}
}  // namespace

NanPolicy parse_nan_policy(const std::string& text) {
    if (text == "omit") return NanPolicy::omit;
    if (text == "raise") return NanPolicy::raise;
    if (text == "propagate") return NanPolicy::propagate;
    throw input_error("unknown nan policy '" + text + "' (expected omit, raise or propagate)");
}

const char* to_string(NanPolicy policy) {
    switch (policy) {
        case NanPolicy::raise:
            return "raise";
        case NanPolicy::propagate:
            return "propagate";
        case NanPolicy::omit:
            // Leaves the switch for the return below, which also gives the function a value after
            // every path.
            break;
    }
    return "omit";
}

std::string missing_values_notice(std::size_t dropped) {
    return values_count(dropped, "missing value") + " (NaN or NA) dropped";
}

std::string refused_missing_values_message(std::size_t count) {
    return "the sample holds " + values_count(count, "missing value") + " (NaN or NA)";
}

std::string infinite_value_message(const std::string& text, const std::string& where) {
    return "the sample holds an infinite value, " + text + " (" + where +
           "): infinite values are refused; remove them or mark them as missing (NaN or NA)";
}

// The first pass runs to its end before the policy is looked at, so an infinite value is refused
// under every policy, even when a NaN precedes it. Its reported position counts from 1 and
// includes the NaNs.
PolicySample apply_nan_policy(const std::vector<double>& sample, NanPolicy policy) {
    PolicySample out;
    std::size_t missing = 0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const double x = sample[i];
        if (std::isinf(x)) {
            throw input_error(infinite_value_message(
                x < 0 ? "-inf" : "inf", "value " + std::to_string(i + 1) + " of " + std::to_string(sample.size())));
        }
        missing += std::isnan(x);
    }
    if (missing > 0 && policy == NanPolicy::raise) throw input_error(refused_missing_values_message(missing));
    if (policy == NanPolicy::propagate) {
        out.values = sample;
        out.propagate_nan = missing > 0;
        return out;
    }
    // For {1, NaN, 2} this reserves 2 and reports 1 dropped; a sample of NaNs alone comes back
    // empty, without an error.
    out.values.reserve(sample.size() - missing);
    for (const double x : sample) {
        if (!std::isnan(x)) out.values.push_back(x);
    }
    out.dropped = missing;
    if (missing > 0) out.notice = missing_values_notice(missing);
    return out;
}

}  // namespace bandcore
