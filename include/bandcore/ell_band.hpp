#ifndef BANDCORE_ELL_BAND_HPP
#define BANDCORE_ELL_BAND_HPP

#include <vector>

#include <bandcore/distribution.hpp>

// Simultaneous bands for an ECDF from pointwise binomial levels, with the exact level: the
// band of the equal-local-levels statistic (Aldor-Noiman, Brown, Buja, Rolke and Stine 2013),
// which the Bayesian workflow draws around the ECDF of PIT values and of simulation-based
// calibration ranks (Saeilynoja, Buerkner and Vehtari 2022, "Graphical test for discrete
// uniformity and its applications in goodness-of-fit evaluation and multiple sample
// comparison").
//
// At evaluation points 0 < u_1 < ... < u_K < 1 (values of F: for n samples from F the counts
// N_j = n F_n(x_j) at the points with F(x_j) = u_j), and a pointwise level gamma, the band
// holds the counts k with both binomial tails at least gamma / 2:
//   P(B_j <= k) >= gamma / 2 and P(B_j >= k) >= gamma / 2, B_j ~ Binomial(n, u_j);
// lower[j] is the smallest such k, upper[j] the largest. Its simultaneous coverage,
// P(lower[j] <= N_j <= upper[j] for every j), falls with gamma as a step function, constant
// between the values 2 P(B_j <= k) and 2 P(B_j >= k) and taking the lower one at each step
// (P(M >= gamma) for M = min_j 2 min(P(B_j <= N_j), P(B_j >= N_j)), that is P(T <= -log
// gamma) for the two-sided ell statistic T over the points). The exact gamma is the largest
// gamma in (0, 1] with coverage >= 1 - alpha: one of those values (or 1), found by regula
// falsi on the log of the crossing probability and then by bisection over the values the
// coverage steps at; every coverage a run of the two-sided engine on the band's counts. An ECDF
// leaves this band exactly when the ell test's p-value at the same points is <= alpha.
// Ties: twice a tail within a relative sup_tie_tolerance below gamma counts as reaching it (the
// values 2 P(B <= k) at u and 2 P(B >= n - k) at 1 - u are equal in exact arithmetic but
// round apart), and gamma is the smallest of such a tie.
// Points at 0 or 1 (where the count is 0 or n) bound nothing; they are kept in the lists.

namespace bandcore {

// The smallest alpha ell_band takes: the smallest normal double (the level gamma is searched
// on its logarithm). Where the band's crossing probability at every level the doubles hold is
// above alpha, or below what the engine resolves, ell_band refuses alpha too.
constexpr double min_ell_band_alpha = 2.2250738585072014e-308;

struct EllBand {
    int n = 0;
    double alpha = 0;
    double gamma = 1;            // the pointwise level: the largest with coverage >= 1 - alpha
    double coverage = 1;         // the simultaneous coverage at gamma
    double coverage_above = 1;   // the coverage just above gamma (< 1 - alpha; 1 when gamma = 1)
    std::vector<double> points;  // u_j, ascending
    std::vector<int> lower;      // the counts' band: lower[j] <= n F_n <= upper[j]
    std::vector<int> upper;
    // The same as ECDF values (count / n) and as the difference form F_n - F (count / n - u_j).
    std::vector<double> lower_ecdf, upper_ecdf;
    std::vector<double> lower_difference, upper_difference;
};

// At the given points (values in [0, 1], any order, repeats merged; returned ascending).
// n >= 1, min_ell_band_alpha <= alpha < 1; anything else is an input error.
EllBand ell_band(int n, double alpha, std::vector<double> points);

// At K equally spaced points j / (K + 1), j = 1 .. K (K >= 1): the ECDF of n PIT values, or of
// ranks 0 .. K at the values F(k) = (k + 1) / (K + 1) of the discrete uniform F.
EllBand ell_band(int n, double alpha, int K);

// At the values F takes at the atoms of a discrete F (the tops of its jumps).
EllBand ell_band(int n, double alpha, const Distribution& F);

// The ell band of a continuous F on the quantile scale, for a Q-Q plot: at the pointwise level
// gamma each order statistic X_(i) of n samples lies within F^-1 of the Beta(i, n - i + 1)
// quantiles gamma / 2 and 1 - gamma / 2 (U_(i) = F(X_(i)) has that law), and gamma is exact:
// the band holds every order statistic with probability 1 - alpha, P(T < c) for the two-sided
// ell statistic T over the whole range and c = -log gamma its critical value (the band's ends
// are the ell band's ends at c, so that a sample leaves the band exactly when the ell test
// rejects it at alpha). c is found by regula falsi on log P(T >= c) - log alpha, every tail a run
// of the two-sided engine, to a relative 1e-12 of alpha.
struct EllQqBand {
    int n = 0;
    double alpha = 0;
    double gamma = 1;     // the pointwise level
    double critical = 0;  // c = -log gamma, the ell test's critical value at alpha
    double coverage = 1;  // P(every order statistic inside the band) = P(T < c)
    // For i = 1 .. n (index i - 1): U_(i)'s interval on F's scale (the Beta quantiles), the
    // interval of X_(i) (F^-1 of them: the smallest x with F(x) >= the quantile) and the Q-Q
    // plot's abscissa F^-1((i - 1/2) / n).
    std::vector<double> lower_probability, upper_probability;
    std::vector<double> lower, upper;
    std::vector<double> theoretical;
};

// n >= 1 (at most max_ks_n), 0 < alpha < 1, F continuous; anything else is an input error.
EllQqBand ell_qq_band(int n, double alpha, const Distribution& F);

// The points j / (K + 1), j = 1 .. K.
std::vector<double> equally_spaced_points(int K);

}  // namespace bandcore

#endif
