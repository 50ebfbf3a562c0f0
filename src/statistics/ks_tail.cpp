// Tail probabilities of the KS statistics of a continuous F without the two-sided engine: the
// one-sided Smirnov sum, and for D_n the sum of the two one-sided tails where a rigorous bound
// shows that the probability of crossing both sides is negligible.
//
// The bound. Let A = {D_n+ >= d}, B = {D_n- >= d} (upper and lower crossings of the band by
// the ECDF of n uniforms), so P(D_n >= d) = P(A) + P(B) - P(A and B). The Birnbaum-Tingey
// term T_j is the probability that the first lower crossing happens at a_j = d + j/n, with
// exactly j points below it (Takacs' ballot theorem gives its factor d / a_j of
// P(Binomial(n, a_j) = j)). On A and B, either an upper crossing follows the first lower one
// (E2) or one comes before it (E1), and for each j:
//  - E2: the other m = n - j points are uniform on (a_j, 1], and a later upper crossing needs
//    their ECDF G_m to exceed the uniform by (n d / m)(2 - v) at some v in [0, 1]
//    (line_crossing_bound, falling).
//  - E1: the j points below a_j are uniform on [0, a_j], and an upper crossing among them
//    needs their ECDF to exceed the uniform by (n d / j)(1 + u) at some u (line_crossing_bound,
//    rising). After the first such crossing, at tau with K points below (K - n tau < n d + 1),
//    the ballot's condition from tau to a_j has probability (K - n (tau - d)) / (n (a_j - tau))
//    < (2 n d + 1) / (n (a_j - tau)) (Takacs' ballot theorem again, in reversed time), the
//    condition before tau is dropped, and the whole is a fraction of P(Binomial(n, a_j) = j)
//    = (a_j / d) T_j.
// So P(A and B) <= sum_j T_j [L(n - j, falling) + min(1, L(j, rising, ballot weights))]: below
// 1e-14 of the one-sided tail from n d^2 = 7.1 on at n = 10^5 .. 10^7.
// Truncation: T_j = (d / a_j) P(Binomial(n, a_j) = j) <= exp(-n KL(j/n, a_j)) (Chernoff), and
// KL(t, t + d) >= d^2 / (2 max s(1 - s)) over s in [t, t + d]; the terms far from the middle
// are left out with that bound added to the error and, twice, to the bound on both sides.

#include "statistics/ks_tail.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "numerics/compensated_sum.hpp"
#include "numerics/poisson_saddle_point.hpp"
#include "runtime/parallel_for.hpp"
#include "statistics/deviance_series.hpp"

namespace bandcore::detail {
namespace {
// Blocks of terms summed on their own: their number and bounds depend on n and d only, so the
// sum is the same for any number of threads.
constexpr int block_size = 1 << 15;

// The left-out terms' bound is made this much smaller than the sum (in e-folds beyond log n).
constexpr double truncation_e_folds = 50;

// Below these sizes the two-sided engine is the faster and the fast path is not tried.
constexpr int smallest_tail_n = 1000;
// The one-sided path is taken for tails whose Massart bound exp(-2 n d^2) is at most this ...
constexpr double tail_path_bound = 1e-5;
// ... and the two-sided one when, besides, the crossing of both sides is bounded below this
// fraction of the sum of the one-sided tails.
constexpr double both_sides_tolerance = 1e-14;

// bd0 by its series where that converges fast (|v| < 1/2), directly where x - np is larger.
double deviance(double x, double difference) {
    const double np = x - difference;
    if (std::fabs(difference) < 0.5 * (x + np)) return deviance_series(x, difference, difference / (x + np));
    return x * std::log(x / np) - difference;
}

// Stirling's error of k >= 500 from its first two terms, 1/(12k) - 1/(360k^3) (the next is
// below 3e-17 of a term's exponent), given 1/k.
double large_stirling_error(double inverse_k) { return (1.0 / 12 - inverse_k * inverse_k * (1.0 / 360)) * inverse_k; }

// Massart's bound where it holds (at most 1/2), else the trivial one.
double massart(double bound) { return bound <= 0.5 ? bound : 1.0; }

// Bennett's h(x) = (1 + x) ln(1 + x) - x: the exponent of a binomial's upper tail per unit of
// its mean, ln E exp(t (B - m p)) <= m p (e^t - 1 - t).
double bennett(double x) { return (1 + x) * std::log1p(x) - x; }

// An upper bound on P(G_m(v) - v >= delta line(v) for some v in [0, 1]), G_m the ECDF of m
// uniforms and line(v) = 2 - v (falling) or 1 + v (rising). Massart's bound with the line's
// smallest value, delta, is exp(-2 m delta^2); the line's own shape gives up to twice that
// exponent (4 m delta^2 for the Brownian bridge, at v = 2/3 or 1/3). Each of the pieces
// [a, b] of [0, 1] takes the smallest of three bounds for a deviation of c = delta times the
// line's smallest value on it: Massart's over all of [0, 1]; Doob's inequality for the
// martingale (G_m(v) - v) / (1 - v) up to b (which on [a, b] is at least c / (1 - a)), with
// Bennett's bound of the binomial G_m(b); the same after v -> 1 - v for the martingale
// (v - G'_m(v)) / (1 - v) up to 1 - a, with the binomial's lower tail, ln E exp(-t (B - m p))
// <= m p t^2 / 2. The pieces' bounds add (a union), and the sum grows with m for a fixed
// m delta (the group bounds below rely on it).
constexpr int line_pieces = 48;  // 24 lose a factor 2 of the bound

// The pieces' bounds weighted: piece [a, b] by min(cap, scale / (1 - b)) (the last by cap).
// Weights 1 give the probability's bound.
struct PieceWeights {
    double cap = 1;
    double scale = std::numeric_limits<double>::infinity();
};

double line_crossing_bound(double m, double delta, bool falling, PieceWeights weights = {}) {
    double total = 0;
    for (int i = 0; i < line_pieces; ++i) {
        const double a = static_cast<double>(i) / line_pieces, b = static_cast<double>(i + 1) / line_pieces;
        const double c = delta * (falling ? 2 - b : 1 + a);
        double exponent = 2 * m * c * c;  // Massart
        if (b < 1) exponent = std::max(exponent, m * b * bennett((1 - b) * c / ((1 - a) * b)));
        if (a > 0) exponent = std::max(exponent, m * a * a * c * c / (2 * b * b * (1 - a)));
        const double piece = std::exp(-exponent);
        const double weight = b < 1 ? std::min(weights.cap, weights.scale / (1 - b)) : weights.cap;
        total += (exponent == 2 * m * c * c ? massart(piece) : piece) * weight;
    }
    return std::min({weights.cap, total, massart(std::exp(-2 * m * delta * delta)) * weights.cap});
}

struct Shape {
    int n = 0;
    double d = 0, X = 0, X_low = 0;  // X + X_low = n d exactly (the terms move by ulps of n d)
    double log_scale = 0;            // the terms are summed times exp(2 n d^2), which none exceeds
    double stirling_n = 0;           // Stirling's error of n
};

// T_j exp(2 n d^2): the Birnbaum-Tingey term d C(n, j) a^(j-1) (1 - a)^(n-j), a = d + j/n,
// as (d / a) P(Binomial(n, a) = j) in Loader's form (C. Loader 2000, "Fast and accurate
// computation of binomial probabilities"): the exponent is a sum of small non-negative terms
// and carries an error of a few ulps of itself, not of n ln n.
double scaled_term(const Shape& s, int j) {
    if (j == 0) return std::exp(s.n * std::log1p(-s.d) + s.log_scale);  // (1 - d)^n
    const double J = j, M = s.n - j;
    if (!(M - s.X > 0)) return 0;                   // a = 1: the term vanishes
    const double A = 2 * J + s.X, B = 2 * M - s.X;  // x + np of the two deviance terms
    if (j >= 500 && M >= 500 && s.X < 0.5 * A && s.X < 0.5 * B) {
        // The interior, with fewer divisions: 1/J and 1/M from 1/(J M), and the first-order
        // terms of X_low from v (their relative error v^2 is far below their size's 1e-16).
        const double v1 = s.X / A, v2 = s.X / B;
        const double inverse_JM = 1 / (J * M);
        const double exponent = s.log_scale + s.stirling_n - large_stirling_error(M * inverse_JM) -
                                large_stirling_error(J * inverse_JM) - deviance_series(J, -s.X, -v1) -
                                deviance_series(M, s.X, v2) - s.X_low * 2 * (v1 * (1 - v1) + v2 * (1 + v2));
        const double ratio = 2 * v1 / (1 + v1);  // X / (X + J)
        return ratio * std::sqrt(s.n * inverse_JM * (1 / (2 * M_PI))) * std::exp(exponent);
    }
    using poisson_saddle_point::stirling_error;
    // bd0 moves by (x - np) / np per unit of x - np: the first-order part of X_low.
    const double exponent = s.log_scale + s.stirling_n - stirling_error<double>(j) - stirling_error<double>(s.n - j) -
                            (deviance(J, -s.X) + s.X_low * s.X / (J + s.X)) -
                            (deviance(M, s.X) + s.X_low * s.X / (M - s.X));
    const double factor = s.X / (s.X + J) * std::sqrt(s.n / (2 * M_PI * J * M));
    return factor * std::exp(exponent);
}

struct BlockSums {
    double tail = 0;
    double both = 0;
};

// The bound's two factors of T_j grow with n - j (after the first lower crossing) and with j
// (before it): each group of terms takes their values at the group's smallest and largest j.
// Groups of 256 terms, or n / 4096 at large n (the factors then move by under 2% across one).
int bound_group(int n) { return std::max(256, n / 4096); }

BlockSums block_sums(const Shape& s, int begin, int end) {
    CompensatedSum tail, both;
    for (int group = begin; group < end; group += bound_group(s.n)) {
        const int group_end = std::min(end, group + bound_group(s.n));
        CompensatedSum terms;
        for (int j = group; j < group_end; ++j) terms.add(scaled_term(s, j));
        // The first grows as j falls (more points left after a_j), the second as j grows.
        const double m = s.n - group;  // the group's largest n - j
        const double after_lower = line_crossing_bound(m, s.X / m, true);
        const double J = group_end - 1;  // the group's largest j
        // The crossing at u = tau / a_j, then the ballot from there to a_j: weights
        // min(a_j / d, (2 n d + 1) / (n d (1 - u))).
        const PieceWeights ballot{(s.X + J) / s.X, (2 * s.X + 1) / s.X};
        const double before_lower = J >= 1 ? std::min(1.0, line_crossing_bound(J, s.X / J, false, ballot)) : 0.0;
        tail.add(terms.value());
        both.add(terms.value() * (after_lower + before_lower));
    }
    return {tail.value(), both.value()};
}

BlockSums sum_range(const Shape& s, int begin, int end, int threads) {
    const int blocks = (end - begin + block_size - 1) / block_size;
    std::vector<BlockSums> parts(static_cast<std::size_t>(std::max(blocks, 0)));
    parallel_for(parts.size(), threads, [&](std::size_t b) {
        const int from = begin + static_cast<int>(b) * block_size;
        parts[b] = block_sums(s, from, std::min(end, from + block_size));
    });
    CompensatedSum tail, both;
    for (const BlockSums& part : parts) {
        tail.add(part.tail);
        both.add(part.both);
    }
    return {tail.value(), both.value()};
}
}  // namespace

SmirnovTail smirnov_tail(int n, double d, int threads) {
    Shape s;
    s.n = n;
    s.d = d;
    s.X = n * d;
    s.X_low = std::fma(static_cast<double>(n), d, -s.X);
    const double lambda2 = s.X * d;  // n d^2
    s.log_scale = 2 * lambda2;
    s.stirling_n = poisson_saddle_point::stirling_error<double>(n);
    const int last = std::min(n - 1, static_cast<int>(std::floor(n - s.X)) + 1);  // j <= n (1 - d)
    // The middle [begin, end): outside it the terms are below exp(-lambda2 / (2 sigma2)) each,
    // sigma2 = s_low (1 - s_low), with s_low chosen for the margin of truncation_e_folds.
    const double sigma2 = lambda2 / (2 * (2 * lambda2 + truncation_e_folds + std::log(static_cast<double>(n))));
    int begin = 0, end = last + 1;
    double left_out = 0;  // the left-out terms' bound, on the scale of the sum
    if (sigma2 < 0.25) {
        const double s_low = (1 - std::sqrt(1 - 4 * sigma2)) / 2;
        begin = std::max(0, static_cast<int>(std::floor(n * (s_low - d))));
        end = std::min(last + 1, static_cast<int>(std::ceil(n * (1 - s_low))) + 1);
        if (end <= begin) {
            begin = 0;
            end = last + 1;
        } else {
            const double each = std::exp(s.log_scale - lambda2 / (2 * sigma2));
            left_out = (static_cast<double>(begin) + static_cast<double>(last + 1 - end)) * each;
        }
    }
    BlockSums sums = sum_range(s, begin, end, threads);
    if (left_out > 1e-17 * sums.tail) {
        sums = sum_range(s, 0, last + 1, threads);
        left_out = 0;
    }
    const double scale = std::exp(-s.log_scale);
    SmirnovTail result;
    result.one_sided = sums.tail * scale;  // the left-out part is below 1e-17 of it
    // Rounding of the bound's own sum (relative 1e-12 covers it), products that underflowed
    // (each below the smallest normal double) and the left-out terms, counted in both cases.
    const double underflow_slack = static_cast<double>(last + 1) * std::numeric_limits<double>::min();
    result.both_sides_bound = (sums.both * (1 + 1e-12) + 2 * left_out) * scale + underflow_slack;
    return result;
}

std::optional<double> ks_tail_sf(int n, double d, Alternative alternative) {
    if (n < smallest_tail_n || !(d > 0 && d < 1)) return std::nullopt;
    const double lambda2 = n * d * d;
    if (std::exp(-2 * lambda2) > tail_path_bound) return std::nullopt;
    const bool two_sided = alternative == Alternative::two_sided;
    // Both sides' bound comes to about exp(-4.6 n d^2) of the sum at large n (measured; the
    // tolerance at n d^2 = 7.1): skip the sum when it cannot get there.
    if (two_sided && std::exp(-5 * lambda2) > both_sides_tolerance) return std::nullopt;
    const SmirnovTail tail = smirnov_tail(n, d, threads_for_one_call());
    const double p = two_sided ? 2 * tail.one_sided : tail.one_sided;
    if (!(p >= std::numeric_limits<double>::min())) return std::nullopt;
    if (two_sided && !(tail.both_sides_bound <= both_sides_tolerance * p)) return std::nullopt;
    return p;
}

}  // namespace bandcore::detail
