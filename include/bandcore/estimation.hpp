#ifndef BANDCORE_ESTIMATION_HPP
#define BANDCORE_ESTIMATION_HPP

#include <cstdint>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/workers.hpp>

namespace bandcore {

// A family's parameters fitted to a sample by maximum likelihood, in closed form:
//   normal            mu = mean, sigma = sqrt(mean of squared deviations)
//   exponential       rate = 1 / mean                      (values >= 0)
//   poisson           lambda = mean                        (whole values >= 0)
//   uniform           a = min, b = max
//   discrete-uniform  a = min, b = max                     (whole values)
//   binomial:N        p = mean / N, with the number of trials N given    (whole values in 0..N)
//   lognormal         mu, sigma: those of the normal fitted to log x      (values > 0)
// and as the root of a score equation, to a relative 1.4e-14 in the root:
//   gamma             log k - digamma(k) = log(mean) - mean(log x), scale = mean / k   (values > 0)
//   weibull           sum x^k log x / sum x^k - 1/k = mean(log x), scale = mean(x^k)^(1/k)  (> 0)
//   negative-binomial r from sum digamma(x + r) - n digamma(r) = n log(1 + mean / r), p = r / (r + mean)
//                     (whole values >= 0); counts whose variance does not exceed their mean have
//                     no maximum inside the family (the likelihood rises toward the Poisson): their
//                     fit is the largest r the family takes, 10^7
// and round:H:FAMILY, a continuous fittable FAMILY but uniform recorded to the nearest multiple
// of H (values on the grid): the maximum of the multinomial likelihood of the grid's cells,
// sum over values of log(G((k + 1/2) H) - G((k - 1/2) H)), found by a simplex search to about a
// relative 1e-7 in the parameters, from FAMILY's fit to the values as recorded.
// The exact p-value of a fixed F is not valid for a fitted one: the statistic is smaller, as
// F was chosen to be close to the data. bootstrap_ks_test gives the p-value that is.
struct FittedDistribution {
    std::string family;              // as given, e.g. "normal" or "binomial:10"
    std::vector<double> parameters;  // in the order of the family's spec string
    std::string spec;                // the fitted spec, e.g. "normal:4.6,0.4"
    Distribution distribution;
    // The family's names of the parameters ("mu", "sigma"; "n", "p"), of which the first
    // fixed_parameters are given with the family (binomial:10's n) and the others estimated.
    std::vector<std::string> parameter_names;
    int fixed_parameters = 0;
};

// The family by its name or its scipy name ("norm", "expon", "binom:10": Family::scipy_name).
// Throws std::invalid_argument for an unknown family, or a sample the family cannot have.
FittedDistribution fit_distribution(const std::string& family, const std::vector<double>& sample);

// The families fit_distribution knows, for messages and help texts.
const std::vector<std::string>& fittable_families();

struct BootstrapKsTest {
    FittedDistribution fit;
    double statistic = 0;       // D_n of the sample against its fitted F
    double pvalue = 1;          // (1 + #{replicates with D* >= D_n}) / (B + 1)
    double standard_error = 0;  // of the Monte-Carlo estimate, sqrt(p (1 - p) / B)
    int replicates = 0;
    std::uint64_t seed = 0;
    // How the sample fits its fitted F (check_sample_against: ties against a continuous fit,
    // values off a discrete fit's atoms), one sentence each, as ks_test's.
    std::vector<std::string> warnings;
};

// Parametric bootstrap (the statistic's distribution when the parameters are estimated):
// B samples of the sample's size are drawn from the fitted F, each is refitted, and its D*
// against its own fit is compared with D_n. Replicate b uses a generator seeded from (seed,
// b), so the result does not depend on the number of workers (0 or negative: every CPU the
// process may use, <bandcore/workers.hpp>).
BootstrapKsTest bootstrap_ks_test(const std::vector<double>& sample, const std::string& family, int replicates,
                                  std::uint64_t seed, int workers = default_workers);

}  // namespace bandcore

#endif
