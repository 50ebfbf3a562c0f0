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

// NOLINTNEXTLINE(performance-unnecessary-value-param): the tables' interface takes its lists by value.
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

bandcore::Distribution table_distribution(const std::string& table) {
    using bandcore::Distribution;
    if (table == "Table1" || table == "Table2") {
        // Mass 0.5 at 0, density 0.5 e^-x on (0, ln 2.5), mass 0.2 at ln 2.5.
        const auto F = [](double x) {
            if (x < 0) return 0.0;
            if (x < log_2_5) return std::exp(-x) * (-0.5) + 1;
            return 1.0;
        };
        return Distribution::from_function(F, {{0, 0, 0.5}, {log_2_5, std::exp(-log_2_5) * (-0.5) + 1, 1}}, table);
    }
    if (table == "Table3" || table == "Table4" || table == "Table5") {
        const int size = table == "Table3" ? 3 : table == "Table4" ? 7 : 15;
        // BinomialDF = [0, P(X <= 0), ..., P(X <= size-1), 1]: the values at 0 .. size.
        const std::vector<double> df = BinomialDF(size, 0.5);
        std::vector<double> atoms;
        for (int k = 0; k <= size; ++k) atoms.push_back(k);
        return Distribution::step_function(atoms, std::vector<double>(df.begin() + 1, df.end()));
    }
    if (table == "Table6") {
        return Distribution::step_function({1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                           {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0});
    }
    return Distribution::from_function([](double) { return 0.0; }, {}, table);
}

HypothesisedDF::HypothesisedDF(const std::string& table) : F_(table_distribution(table)) {}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the tables' interface takes its lists by value.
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

// NOLINTNEXTLINE(performance-unnecessary-value-param): the tables' interface takes its lists by value.
std::vector<double> LeftDF(std::vector<double> points, double epsilon, std::string table) {
    std::vector<double> shifted = distinct_ascending(points);
    for (double& x : shifted) x -= epsilon;
    return MixDF(std::move(shifted), std::move(table));
}
