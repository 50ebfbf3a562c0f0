// The pieces of every one-sample test: the one check of its sample, the result before the
// p-value, and the one underflow rule with its sentence.

#include <bandcore/test_result.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include <bandcore/errors.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/ks.hpp>

#include "distributions/distribution_model.hpp"
#include "distributions/sample_atoms.hpp"
#include "statistics/test_parts.hpp"

namespace bandcore {

const char* underflow_sentence() {
    return "the p-value is below the smallest normal double (2.2e-308) and is reported as 0";
}

std::string pvalue_underflow_notice() { return underflow_sentence(); }

namespace detail {
void check_test_sample(const std::vector<double>& sample) {
    if (sample.empty()) throw input_error("the sample is empty");
    if (sample.size() > static_cast<std::size_t>(max_ks_n)) {
        throw input_error("the sample holds more than " + std::to_string(max_ks_n) + " values");
    }
    require_finite_sample(sample);
}

CheckedSample measure_sample(const std::vector<double>& checked_sample, const Distribution& F) {
    return place_on_atoms(checked_sample, F);
}

std::size_t values_on_unresolved_atoms(const std::vector<double>& values, const Distribution& F) {
    const auto& jumps = F.jumps();
    std::size_t count = 0;
    for (double x : values) {
        const auto at = std::lower_bound(jumps.begin(), jumps.end(), x,
                                         [](const Distribution::Jump& jump, double v) { return jump.location < v; });
        count += (at != jumps.end() && at->location == x && at->bottom == at->top) ||
                 DistributionAccess::is_unlisted_atom(F, x);
    }
    return count;
}

TestResult result_before_statistic(const CheckedSample& sample, const Distribution& F, Alternative alternative) {
    TestResult result;
    result.alternative = alternative;
    result.n = static_cast<int>(sample.values.size());
    result.diagnostics = sample.diagnostics;
    result.warnings = sample.diagnostics.warnings();
    result.warnings.insert(result.warnings.end(), F.notes().begin(), F.notes().end());
    return result;
}

void set_test_pvalue(TestResult& result, double pvalue, const std::function<std::size_t()>& unresolved_atoms) {
    result.pvalue = pvalue;
    result.underflow = false;
    if (pvalue != 0 || !std::isfinite(result.statistic)) return;
    const std::size_t on_unresolved_atoms = unresolved_atoms();
    if (on_unresolved_atoms == 0) {
        result.underflow = true;
        return;
    }
    result.warnings.push_back(
        std::to_string(on_unresolved_atoms) + (on_unresolved_atoms == 1 ? " value lies" : " values lie") +
        " on an atom whose probability F cannot resolve in double precision: the p-value 0 is that of F in "
        "double precision; the exact one is positive, at most n times the probability of such atoms");
}
}  // namespace detail

}  // namespace bandcore
