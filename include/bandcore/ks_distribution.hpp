#ifndef BANDCORE_KS_DISTRIBUTION_HPP
#define BANDCORE_KS_DISTRIBUTION_HPP

#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/statistic_distribution.hpp>

// The law of the Kolmogorov-Smirnov statistic as a distribution: the one law type of the band
// statistics (statistic_distribution.hpp: cdf, sf, sf_cdf, log_sf, log_cdf, quantile, isf,
// isf_details, complement and their array overloads), as scipy.stats.kstwo (sf, isf, logsf,
// logcdf), with pdf and pmf besides:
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

class KsDistribution final : public StatisticDistribution {
public:
    // D_n for n samples from F (0 <= n <= max_ks_n, up to max_discrete_ks_n for a purely
    // discrete F; continuous when F is not given), with D_n+ or D_n- for the one-sided
    // alternatives. Throws input_error for n out of range.
    explicit KsDistribution(int n, Distribution F = Distribution::parse("uniform:0,1"),
                            Alternative alternative = Alternative::two_sided);

    Alternative alternative() const noexcept { return alternative_; }

private:
    Alternative alternative_;
};

// The law's own paths: sf and cdf by ks_sf and ks_cdf (the Smirnov sums of a small tail of a
// continuous F, the windowed engine above max_ks_n for a discrete F); quantiles from the values
// |i/n - f| at the ends f of F's jumps for a discrete F, from Kolmogorov's limit as the first
// guess for a continuous one; log_sf beyond the underflow of sf, for a continuous F, by the
// Smirnov-Birnbaum-Tingey sum in log space (Birnbaum and Tingey 1951),
// P(D_n+ >= d) = d sum_{j=0}^{floor(n(1-d))} C(n, j) (1 - d - j/n)^(n-j) (d + j/n)^(j-1),
// with log 2 added for the two-sided D_n: P(D_n >= d) = P(D_n+ >= d) + P(D_n- >= d) - P(both),
// and P(both) <= P(V_n >= 2d) (Kuiper's V_n) is of order exp(-8 n d^2) against exp(-2 n d^2),
// below 1e-500 of the tail where the tail underflows (for d >= 1/2 both cannot happen). Its
// absolute error is about n log n * 1e-16. quantile(0) = isf(1) is the smallest value D_n
// takes, quantile(1) = isf(0) the largest (1 for a continuous F).

// The complement of the KS law, under its former name.
using KsComplement = LawComplement;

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

// pdf and pmf for every entry of an array, on `workers` threads, as the single calls.
std::vector<double> pdf(const KsDistribution& law, const std::vector<double>& d, int workers);
std::vector<double> pmf(const KsDistribution& law, const std::vector<double>& d, int workers);

}  // namespace bandcore

#endif
