#ifndef BANDRUN_DISTRIBUTION_FUNCTIONS_HPP
#define BANDRUN_DISTRIBUTION_FUNCTIONS_HPP

#include <string>
#include <vector>

#include <bandcore/distribution.hpp>

// The hypothesised distribution functions F of the discontinuous and mixed tables, chosen by
// the table name:
//   "Table1", "Table2": mass 0.5 at 0, density 0.5 e^-x on (0, ln 2.5), mass 0.2 at ln 2.5;
//   "Table3", "Table4", "Table5": Binomial(3 | 7 | 15, 0.5);
//   "Table6": discrete uniform on {1, ..., 10};
//   any other name: F = 0 everywhere.
// Point sets are treated as sets: results hold one value per distinct point, ascending.

// Running sums: c[i] = p[0] + ... + p[i].
std::vector<double> TheoreticalDF(std::vector<double> p);

// n + 2 values: 0, then P(X = k) for k = 0 .. n, X ~ Binomial(n, p).
std::vector<double> BinomialPF(int n, double p);

// n + 2 values: 0, then P(X <= k) for k = 0 .. n-1, then exactly 1.
std::vector<double> BinomialDF(int n, double p);

// m + 1 values: 0, then F_n at the m distinct sample values in ascending order.
std::vector<double> EmpiricalDF(std::vector<double> sample);

// F at each distinct point, ascending.
std::vector<double> MixDF(std::vector<double> points, std::string table);

// F at each point lowered by epsilon (left limits), ascending.
std::vector<double> LeftMixDF(std::vector<double> points, double epsilon, std::string table);

// The same as LeftMixDF; the points are reduced to distinct values before the shift.
std::vector<double> LeftDF(std::vector<double> points, double epsilon, std::string table);

// The table's distribution as the library's distribution model (F = 0 everywhere for a name
// outside the six): the mixed F as a function with its two jumps, the binomial F by the
// values of BinomialDF, the discrete uniform F by the tenths 0.1, 0.2, ..., 0.9, 1.
bandcore::Distribution table_distribution(const std::string& table);

// F at one point x, for the table's distribution; what MixDF applies to each point.
class HypothesisedDF {
public:
    explicit HypothesisedDF(const std::string& table);
    double operator()(double x) const { return F_.cdf(x); }

private:
    bandcore::Distribution F_;
};

#endif
