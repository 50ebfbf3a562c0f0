/*
 * Builds distribution functions as vectors of cumulative values, and evaluates the null
 * distributions chosen by a table name. Probabilities or sample fractions get a leading 0 and are
 * then accumulated by TheoreticalDF, so entry i + 1 belongs to the i-th value. HypothesisedDF
 * settles its kind at construction and is read-only when evaluated; MixDF and the two left-shifted
 * variants apply it to sorted, distinct points.
 */
#include "distribution_functions.hpp"

#include <cmath>
#include <set>

namespace {
// ln 2.5, the upper end of the continuous part of the mixed distribution.
constexpr double log_2_5 = 0.9162907318741551;

std::vector<double> distinct_ascending(const std::vector<double>& points) {
    const std::set<double> distinct(points.begin(), points.end());
    return std::vector<double>(distinct.begin(), distinct.end());
}
}  // namespace

// Works in place on its own copy: each entry becomes the running sum up to it, so [0, 0.125,
// 0.375] gives [0, 0.125, 0.5].
std::vector<double> TheoreticalDF(std::vector<double> p) {
    double total = 0;
    for (double& value : p) {
        total += value;
        value = total;
    }
    return p;
}

std::vector<double> BinomialPF(int n, double p) {
    // n = -1 gives no probabilities; below that the vector reports its length error.
    std::vector<double> pf(static_cast<std::size_t>(static_cast<long>(n) + 1), 0.0);
    if (n >= 0) {
        const double L = std::lgamma(n + 1.0);
        for (int k = 0; k <= n; ++k) {
            const int m = n - k;
            // Taking the binomial coefficient through logarithms keeps large factorials from
            // overflowing. For n = 3, k = 1 it is exp(ln 6 - ln 2 - ln 1) = 3, up to rounding.
            const double coefficient = std::exp((L - std::lgamma(m + 1.0)) - std::lgamma(k + 1.0));
            pf[k] = (std::pow(1 - p, static_cast<double>(m)) * std::pow(p, static_cast<double>(k))) * coefficient;
        }
    }
    pf.insert(pf.begin(), 0.0);
    return pf;
}

std::vector<double> BinomialDF(int n, double p) {
    std::vector<double> df = TheoreticalDF(BinomialPF(n, p));
    // The rounding of the sum must not leave F(n) short of 1.
    df.back() = 1.0;
    return df;
}

// Counts by rescanning the sample for each distinct value, so the cost is their product. The
// sample {2, 1, 2} gives fractions [0, 1/3, 2/3] and the result [0, 1/3, 1]; an empty sample gives
// just [0].
std::vector<double> EmpiricalDF(std::vector<double> sample) {
    const double N = static_cast<double>(sample.size());
    const std::vector<double> values = distinct_ascending(sample);
    std::vector<double> fractions;
    fractions.reserve(values.size() + 1);
    fractions.push_back(0.0);
    for (double value : values) {
        long count = 0;
        for (double x : sample) count += (x == value);
        fractions.push_back(count / N);
    }
    return TheoreticalDF(std::move(fractions));
}

// A name that matches no table leaves the kind at none, and the function is then 0 everywhere; no
// error is raised.
HypothesisedDF::HypothesisedDF(const std::string& table) : kind_(Kind::none) {
    if (table == "Table1" || table == "Table2") {
        kind_ = Kind::mixed;
    } else if (table == "Table3" || table == "Table4" || table == "Table5") {
        kind_ = Kind::binomial;
        binomial_df_ = BinomialDF(table == "Table3" ? 3 : table == "Table4" ? 7 : 15, 0.5);
    } else if (table == "Table6") {
        kind_ = Kind::discrete_uniform;
    }
}

double HypothesisedDF::operator()(double x) const {
    switch (kind_) {
        case Kind::mixed:
            if (x < 0) return 0;
            // Jumps from 0 to 0.5 at x = 0, then rises to 1 - 0.5 * 0.4 = 0.8 just before ln 2.5,
            // where it jumps to 1.
            if (x < log_2_5) return std::exp(-x) * (-0.5) + 1;
            return 1;
        case Kind::binomial: {
            // binomial_df_ = [0, P(X <= 0), ..., P(X <= size-1), 1].
            const int size = static_cast<int>(binomial_df_.size()) - 2;
            if (x < 0) return 0;
            for (int k = 0; k < size; ++k) {
                // With size 3, x = 1.5 fails x < 1 and passes x < 2, so it returns entry 2, P(X <=
                // 1) = 0.5.
                if (x < k + 1) return binomial_df_[k + 1];
            }
            return binomial_df_[size + 1];
        }
        case Kind::discrete_uniform: {
            static const double tenths[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
            if (x < 1) return 0;
            for (int k = 1; k <= 9; ++k) {
                if (x < k + 1) return tenths[k - 1];
            }
            return 1.0;
        }
        case Kind::none:
            break;
    }
    return 0;
}

// The result follows the sorted distinct points, not the input order, and is shorter than the
// input when points repeat.
std::vector<double> MixDF(std::vector<double> points, std::string table) {
    const HypothesisedDF F(table);
    std::vector<double> values = distinct_ascending(points);
    for (double& x : values) x = F(x);
    return values;
}

std::vector<double> LeftMixDF(std::vector<double> points, double epsilon, std::string table) {
    for (double& x : points) x -= epsilon;
    return MixDF(std::move(points), std::move(table));
}

std::vector<double> LeftDF(std::vector<double> points, double epsilon, std::string table) {
    std::vector<double> shifted = distinct_ascending(points);
    for (double& x : shifted) x -= epsilon;
    return MixDF(std::move(shifted), std::move(table));
}
