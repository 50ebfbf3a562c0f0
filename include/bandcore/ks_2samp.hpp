#ifndef BANDCORE_KS_2SAMP_HPP
#define BANDCORE_KS_2SAMP_HPP

#include <cstdint>
#include <string>
#include <vector>

#include <bandcore/ks.hpp>

// The exact two-sample Kolmogorov-Smirnov test, with ties. For samples x (size m) and y (size
// n) with empirical distribution functions F_m and G_n,
//   D = sup |F_m - G_n|,   D+ = sup (F_m - G_n) (greater),   D- = sup (G_n - F_m) (less),
// scipy.stats.ks_2samp's meaning. Under the null hypothesis (both samples from one
// distribution, continuous or not) the pooled sample's labelling is uniform over the
// C(m + n, m) ways given the pooled values, so the law of D depends on m, n and the tie
// structure of the pooled sample alone: the sizes of its blocks of equal values. The
// statistic takes the values c / (m n) for whole numbers c; a d within 1e-3 / (m n) of such a
// value counts as reaching it. Bad input throws input_error.

namespace bandcore {

// The largest m + n the two-sample functions take; for data in at most
// max_ks_2samp_windowed_blocks blocks of ties (few distinct values), up to
// max_ks_2samp_windowed_size, whose law the windowed chain at the block ends computes in the
// band's width of memory (up to max_ks_2samp_size the block-by-block engine's results stand).
constexpr std::int64_t max_ks_2samp_size = 100000000;
constexpr std::int64_t max_ks_2samp_windowed_size = 2000000000;
constexpr std::size_t max_ks_2samp_windowed_blocks = 10000;

// The law of D, D+ or D- for sizes m, n >= 1 and the pooled sample's blocks of ties: the sizes
// of its runs of equal values in ascending order (summing to m + n); empty for no ties.
class Ks2SampDistribution {
public:
    Ks2SampDistribution(std::int64_t m, std::int64_t n, const std::vector<std::int64_t>& tie_blocks = {},
                        Alternative alternative = Alternative::two_sided);

    std::int64_t m() const noexcept { return m_; }
    std::int64_t n() const noexcept { return n_; }
    Alternative alternative() const noexcept { return alternative_; }
    // The pooled counts at which the blocks end (ascending, the last m + n).
    const std::vector<std::int64_t>& block_ends() const noexcept { return ends_; }

private:
    std::int64_t m_, n_;
    Alternative alternative_;
    std::vector<std::int64_t> ends_;
};

// P(D >= d) and P(D < d), each from its own sum of positive terms (full relative precision);
// NaN for a NaN d.
KsProbabilities sf_cdf(const Ks2SampDistribution& law, double d);
double sf(const Ks2SampDistribution& law, double d);
double cdf(const Ks2SampDistribution& law, double d);
// log P(D >= d) (-inf where it underflows).
double log_sf(const Ks2SampDistribution& law, double d);
// The smallest value v that D takes with P(D >= v) <= q (0 < q < 1): the exact critical value;
// +infinity when no value is that rare.
double isf(const Ks2SampDistribution& law, double q);

struct Ks2SampResult {
    Alternative alternative = Alternative::two_sided;
    std::int64_t m = 0;
    std::int64_t n = 0;
    double statistic = 0;  // D, D+ or D-
    double location = 0;   // the pooled value at which it is attained (the end of its block)
    int sign = 0;          // +1 where F_m lies above G_n there, -1 where below
    double pvalue = 1;     // P(D >= observed) under the null hypothesis, given the ties
    double cdf = 0;        // P(D < observed)
    bool ties = false;     // the pooled sample holds equal values
    bool underflow = false;
    // One sentence per finding, as every test's result has them: none for the exact test (its
    // law is the one given the ties); ks_2samp_asymptotic's p-value with ties is conservative.
    std::vector<std::string> warnings;
};

// The test of two samples of finite values (m, n >= 1).
Ks2SampResult ks_2samp(const std::vector<double>& x, const std::vector<double>& y,
                       Alternative alternative = Alternative::two_sided);

// The same for data that come counted: distinct values (strictly ascending) with the number
// of times each occurs in x and in y (whole numbers >= 0; a value may occur in one sample only).
Ks2SampResult ks_2samp_counts(const std::vector<double>& values, const std::vector<std::int64_t>& x_counts,
                              const std::vector<std::int64_t>& y_counts,
                              Alternative alternative = Alternative::two_sided);

}  // namespace bandcore

#endif
