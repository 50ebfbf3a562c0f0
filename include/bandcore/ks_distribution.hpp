#ifndef BANDCORE_KS_DISTRIBUTION_HPP
#define BANDCORE_KS_DISTRIBUTION_HPP

#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

// The law of the Kolmogorov-Smirnov statistic as a distribution, in the manner of Boost.Math's
// distributions (a type with non-member cdf, quantile and complement) and of scipy.stats.kstwo
// (sf, isf, logsf, logcdf):
//
//     const bandcore::KsDistribution law(20, bandcore::Distribution::parse("poisson:3"));
//     double p = sf(law, 0.25);       // P(D_20 >= 0.25), the p-value of an observed 0.25
//     double c = isf(law, 0.05);      // the exact critical value at level 0.05
//     double same = quantile(complement(law, 0.05));
//
// Conventions, those of the p-value: sf(d) = P(D_n >= d) and cdf(d) = P(D_n < d) = 1 - sf(d).
// For a continuous F, P(D_n = d) = 0 and both agree with kstwo's; for a discrete or mixed F the
// statistic has atoms, cdf is left-continuous and sf(d) is the exact p-value of an observed d.
// A NaN argument, or a probability outside [0, 1], gives NaN (scipy's and R's convention).

namespace bandcore {

// What the quantiles return where the law of D_n has atoms (a purely discrete F):
//   attained  the smallest value v that D_n takes with P(D_n >= v) <= q (isf) or
//             P(D_n < v) >= p (quantile): rejecting when D_n >= isf(q) is the test of exact
//             level P(D_n >= v) <= q, the critical value of ks_critical_value;
//   infimum   the infimum of the d with P(D_n >= d) <= q, or P(D_n < d) >= p: the value of
//             D_n just below the attained one (R's quantile convention, inf{d : P(D_n <= d) >= p}).
// Rejecting when D_n > infimum is the same test as rejecting when D_n >= attained. For a
// continuous F both are the d with P(D_n >= d) = q; for a mixed F, and a discrete one whose
// statistic takes more than 4 * 10^6 values, both are the infimum, within about 1e-10.
enum class QuantileRule { attained, infimum };

class KsDistribution {
public:
    // D_n for n samples from F (0 <= n <= max_ks_n; continuous when F is not given), with
    // D_n+ or D_n- for the one-sided alternatives. Throws input_error for n out of range.
    explicit KsDistribution(int n, Distribution F = Distribution::parse("uniform:0,1"),
                            Alternative alternative = Alternative::two_sided);

    int n() const noexcept { return n_; }
    const Distribution& distribution() const noexcept { return F_; }
    Alternative alternative() const noexcept { return alternative_; }

private:
    int n_;
    Distribution F_;
    Alternative alternative_;
};

double cdf(const KsDistribution& law, double d);  // P(D_n < d)
double sf(const KsDistribution& law, double d);   // P(D_n >= d), full relative precision
// Both from one run of the engine, with the underflow flag.
KsProbabilities sf_cdf(const KsDistribution& law, double d);

// The density of D_n for a continuous F (0 outside (0, 1)), by differences of the exact cdf
// inside the piece of d where it is a polynomial (between multiples of 1/(2n); the density
// from the right at a multiple): relative precision about 1e-7, less where the density is
// below about 1e-6 of its largest value (the bottom of the support). Throws input_error for
// an F with jumps, whose D_n has atoms.
double pdf(const KsDistribution& law, double d);
// P(D_n = d) for a purely discrete F: positive exactly at the values D_n takes (d within 1e-10
// of one), 0 elsewhere; the tails' difference, with the precision of the smaller tail. Throws
// input_error for a continuous or mixed F, and where the statistic takes more than 4 * 10^6
// candidate values (the list it is found in).
double pmf(const KsDistribution& law, double d);

// log P(D_n >= d): the log of sf where sf is a normal double well above underflow. Beyond, for
// a continuous F, by the Smirnov-Birnbaum-Tingey sum in log space (Birnbaum and Tingey 1951),
// P(D_n+ >= d) = d sum_{j=0}^{floor(n(1-d))} C(n, j) (1 - d - j/n)^(n-j) (d + j/n)^(j-1),
// with log 2 added for the two-sided D_n: P(D_n >= d) = P(D_n+ >= d) + P(D_n- >= d) - P(both),
// and P(both) <= P(V_n >= 2d) (Kuiper's V_n) is of order exp(-8 n d^2) against exp(-2 n d^2),
// below 1e-500 of the tail where the tail underflows (for d >= 1/2 both cannot happen). Its
// absolute error is about n log n * 1e-16. For a discrete or mixed F: -inf where sf underflows.
double log_sf(const KsDistribution& law, double d);
// log P(D_n < d), as log1p(-sf) where the cdf is near 1.
double log_cdf(const KsDistribution& law, double d);

// The p-quantile (0 <= p <= 1) and the inverse of sf (0 <= q <= 1); isf(q) = quantile(1 - q),
// computed on the tail that keeps its digits. quantile(0) = isf(1) is the smallest value D_n
// takes, quantile(1) = isf(0) the largest (1 for a continuous F).
double quantile(const KsDistribution& law, double p, QuantileRule rule = QuantileRule::attained);
double isf(const KsDistribution& law, double q, QuantileRule rule = QuantileRule::attained);

// The critical value with its level and what it means for this F: isf(q, rule) with
// P(D_n >= value) and a description (ks_critical_value is this for the attained rule).
// For an attained rule where no value of the statistic is rare enough, value is +infinity.
KsCriticalValue isf_details(const KsDistribution& law, double q, QuantileRule rule = QuantileRule::attained);

// Boost.Math's complement: cdf(complement(law, d)) = sf(law, d) and
// quantile(complement(law, q)) = isf(law, q).
struct KsComplement {
    const KsDistribution& law;
    double x;
};
inline KsComplement complement(const KsDistribution& law, double x) { return {law, x}; }
double cdf(const KsComplement& c);
double quantile(const KsComplement& c);

// The same for every entry of an array, on `workers` threads (<bandcore/workers.hpp>: 0 or
// negative for every CPU); each entry is computed as the single call computes it.
std::vector<double> cdf(const KsDistribution& law, const std::vector<double>& d, int workers);
std::vector<double> sf(const KsDistribution& law, const std::vector<double>& d, int workers);
std::vector<KsProbabilities> sf_cdf(const KsDistribution& law, const std::vector<double>& d, int workers);
std::vector<double> pdf(const KsDistribution& law, const std::vector<double>& d, int workers);
std::vector<double> pmf(const KsDistribution& law, const std::vector<double>& d, int workers);
std::vector<double> log_sf(const KsDistribution& law, const std::vector<double>& d, int workers);
std::vector<double> log_cdf(const KsDistribution& law, const std::vector<double>& d, int workers);
std::vector<double> quantile(const KsDistribution& law, const std::vector<double>& p, int workers,
                             QuantileRule rule = QuantileRule::attained);
std::vector<double> isf(const KsDistribution& law, const std::vector<double>& q, int workers,
                        QuantileRule rule = QuantileRule::attained);

// "attained", "infimum", and back; anything else throws input_error.
QuantileRule parse_quantile_rule(const std::string& text);
const char* to_string(QuantileRule rule);

}  // namespace bandcore

#endif
