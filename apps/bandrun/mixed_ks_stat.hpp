#ifndef BANDRUN_MIXED_KS_STAT_HPP
#define BANDRUN_MIXED_KS_STAT_HPP

#include <string>
#include <vector>

// Two-sided Kolmogorov-Smirnov statistic of the sample against the table's hypothesised F
// (which may jump): the largest |F_n - F| at the distinct sample values and just to their left
// (left limits taken 1e-10 below the values). 0 for an empty sample.
double Mixed_KS_stat(std::vector<double> sample, std::string table);

#endif
