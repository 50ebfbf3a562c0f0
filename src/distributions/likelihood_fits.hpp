#ifndef BANDCORE_KS_LIKELIHOOD_FITS_HPP
#define BANDCORE_KS_LIKELIHOOD_FITS_HPP

// Maximum-likelihood fits without a closed form for the whole fit, for the registry's entries.
// Each solves its family's one-dimensional profile score equation with Boost.Math's TOMS 748
// root finder (Alefeld, Potra and Shi 1995) inside a bracket where the score changes sign, to a
// relative tolerance of likelihood_tolerance in the solved parameter. The sample is finite and
// non-empty; a sample the family cannot have throws input_error.

#include <functional>
#include <vector>

namespace bandcore::detail {

// Relative width of the final bracket of the solved parameter (2^-46).
constexpr double likelihood_tolerance = 1.4210854715202004e-14;

// The largest r the negative binomial takes (its registry check): where the sample's variance
// does not exceed its mean the likelihood rises with r toward the Poisson limit, and the fit is
// this boundary of the parameter space.
constexpr double max_negative_binomial_r = 1e7;

// {r, p}: p = r / (r + mean), r the root of the profile score
// sum_i [psi(x_i + r) - psi(r)] + n log(r / (r + mean)) (whole values >= 0, mean > 0).
std::vector<double> fit_negative_binomial(const std::vector<double>& x);

// {shape k, scale theta}: log k - psi(k) = log(mean) - mean(log x), theta = mean / k (x > 0).
std::vector<double> fit_gamma(const std::vector<double>& x);

// {mu, sigma}: the mean and the deviation (divisor n) of log x (x > 0), in closed form.
std::vector<double> fit_lognormal(const std::vector<double>& x);

// {shape k, scale lambda}: sum x^k log x / sum x^k - 1/k = mean(log x), lambda = mean(x^k)^(1/k)
// (x > 0).
std::vector<double> fit_weibull(const std::vector<double>& x);

// The point where f (finite near `start`, -infinity where it is not defined) is largest, by
// Nelder and Mead's (1965) simplex search from `start` with first steps `steps`, restarted from
// its best point until a restart no longer raises f by more than a relative 1e-14. For smooth
// f the result lies within about 1e-7 (relative, from the square root of the tolerance on f)
// of the maximum.
std::vector<double> simplex_maximum(const std::function<double(const std::vector<double>&)>& f,
                                    std::vector<double> start, const std::vector<double>& steps);

}  // namespace bandcore::detail

#endif
