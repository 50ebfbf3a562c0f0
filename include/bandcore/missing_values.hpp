#ifndef BANDCORE_MISSING_VALUES_HPP
#define BANDCORE_MISSING_VALUES_HPP

#include <cstddef>
#include <string>
#include <vector>

namespace bandcore {

// The one policy on missing and infinite sample values, for every interface. A missing value
// (NaN, R's NA, "NA" or an empty field in a file) is by default dropped with a notice, as R's
// ks.test drops NA; the policy raise refuses it (Python's nan_policy='raise', R's
// nan.policy = "raise", bandprob's --strict), and propagate makes the result NaN (scipy's
// nan_policy='propagate'). An infinite value is refused under every policy: in a sample it is
// a fault of the data far more often than an observation.
enum class NanPolicy { omit, raise, propagate };

// "omit", "raise" or "propagate"; throws input_error for anything else.
NanPolicy parse_nan_policy(const std::string& text);
const char* to_string(NanPolicy policy);

// The notice of dropped values: "2 missing values (NaN or NA) dropped".
std::string missing_values_notice(std::size_t dropped);

// The message of refused missing values (the policy raise): "the sample holds 2 missing
// values (NaN or NA)".
std::string refused_missing_values_message(std::size_t count);

// The message of an infinite value, `text` as written ("inf", "-Inf"), `where` the position
// ("value 3 of 4", "standard input, line 2"): "the sample holds an infinite value, inf (value
// 3 of 4): infinite values are refused; remove them or mark them as missing (NaN or NA)".
std::string infinite_value_message(const std::string& text, const std::string& where);

struct PolicySample {
    std::vector<double> values;  // the finite values, in their order (all values under propagate)
    std::size_t dropped = 0;     // missing values dropped (omit)
    bool propagate_nan = false;  // propagate: the sample holds a missing value, the result is NaN
    std::string notice;          // missing_values_notice(dropped), or empty when none were dropped
};

// Applies the policy to a sample: throws input_error with infinite_value_message for an
// infinite value (under every policy) and with refused_missing_values_message for a missing
// one under raise.
PolicySample apply_nan_policy(const std::vector<double>& sample, NanPolicy policy);

}  // namespace bandcore

#endif
