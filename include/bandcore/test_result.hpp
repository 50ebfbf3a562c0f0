#ifndef BANDCORE_TEST_RESULT_HPP
#define BANDCORE_TEST_RESULT_HPP

#include <limits>
#include <string>
#include <vector>

#include <bandcore/fit_diagnostics.hpp>

// What every one-sample test of the library reports, whatever its statistic (KS, the sup
// family): one type, so that a program or a binding presents every test with one piece of code.

namespace bandcore {

// Which side of a statistic a test uses, with the meaning of scipy.stats.ks_1samp (G the
// distribution function the sample comes from, F the hypothesised one):
//   two_sided  D_n   (alternative: G != F)
//   greater    D_n+  (alternative: G(x) > F(x) for some x; the sample tends to lie left of F)
//   less       D_n-  (alternative: G(x) < F(x) for some x; the sample tends to lie right of F)
enum class Alternative { two_sided, less, greater };

// The names of the alternatives, the one rule of every interface: "two-sided" (also R's
// "two.sided" and "two_sided"), "less", "greater", in any case, or any start of one ('t', 'l',
// 'g' as scipy abbreviates them, "gr" as R's partial matching); anything else throws
// input_error. to_string gives "two-sided", "less" or "greater".
Alternative parse_alternative(const std::string& text);
const char* to_string(Alternative alternative);

// The range a <= F <= b over which a supremum runs (KS: all of it).
struct SupRange {
    double lower = 0;
    double upper = 1;
};

struct TestResult {
    Alternative alternative = Alternative::two_sided;
    SupRange range;  // the values of F the statistic looks at
    int n = 0;
    double statistic = 0;  // the observed value T
    double location = 0;   // the sample value at which it is attained (at it or just left of it)
    // The value of F there (a range end where the supremum sits on one).
    double level = std::numeric_limits<double>::quiet_NaN();
    int sign = 0;       // +1 where F_n lies above F there, -1 where below (0 for an empty sample)
    double pvalue = 1;  // P(T >= observed) under F, with full relative precision
    // P(T < observed), where the test computed it from the same run as the p-value; else NaN.
    double cdf = std::numeric_limits<double>::quiet_NaN();
    // How the sample fits F before any test (fit_diagnostics.hpp); the statistic is that of
    // the sample with its near-atom values moved onto their atoms.
    FitDiagnostics diagnostics;
    std::vector<std::string> warnings;  // diagnostics.warnings(), F's own notes, the test's findings
    // The p-value is below the smallest normal double and reported as 0 (underflow_sentence).
    bool underflow = false;
};

// The sentence for a person when a result's underflow is set, the same in every interface:
// "the p-value is below the smallest normal double (2.2e-308) and is reported as 0".
const char* underflow_sentence();
// The same sentence under the name the R package first read it by.
std::string pvalue_underflow_notice();

}  // namespace bandcore

#endif
