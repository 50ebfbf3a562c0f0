#include "mixed_ks_stat.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "distribution_functions.hpp"

// NOLINTNEXTLINE(performance-unnecessary-value-param): the tables' interface takes its lists by value.
double Mixed_KS_stat(std::vector<double> sample, std::string table) {
    const std::set<double> distinct(sample.begin(), sample.end());
    const std::vector<double> E = EmpiricalDF(sample);  // E[j - 1] is the left limit F_n(x_j-)
    const std::vector<double> T = MixDF(sample, table);
    // Left limits point by point: shifting two very close values by 1e-10 can round them onto
    // one double, which would leave LeftDF with fewer values than there are sample values.
    const HypothesisedDF F(table);
    double largest_left = 0, largest_at = 0;
    std::size_t j = 1;
    for (double x : distinct) {
        largest_at = std::max(largest_at, std::fabs(E[j] - T[j - 1]));
        largest_left = std::max(largest_left, std::fabs(E[j - 1] - F(x - 1e-10)));
        ++j;
    }
    return std::max(largest_left, largest_at);
}
