#ifndef BANDCORE_NUMERICS_COMPENSATED_SUM_HPP
#define BANDCORE_NUMERICS_COMPENSATED_SUM_HPP

#include <cmath>

namespace bandcore::detail {

// Neumaier's compensated sum (A. Neumaier, 1974, "Rundungsfehleranalyse einiger Verfahren zur
// Summation endlicher Summen"): the running rounding errors are kept in a second double, so a
// sum of m terms is as good as its exact value rounded once, where a plain sum may lose m ulps.
class CompensatedSum {
public:
    void add(double x) {
        const double t = sum_ + x;
        compensation_ += std::fabs(sum_) >= std::fabs(x) ? (sum_ - t) + x : (x - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + compensation_; }

private:
    double sum_ = 0;
    double compensation_ = 0;
};

}  // namespace bandcore::detail

#endif
