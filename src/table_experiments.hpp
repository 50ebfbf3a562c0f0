#ifndef BANDRUN_TABLE_EXPERIMENTS_HPP
#define BANDRUN_TABLE_EXPERIMENTS_HPP

#include <string>
#include <vector>

// An experiment runs every case of one table, in order, appending one record per case.
using TableExperiment = void (*)(const std::string& table_name, const std::string& boundary_file, bool use_fft);

struct TableEntry {
    const char* name;
    TableExperiment experiment;
};

// The thirteen tables, in the order their names are matched.
const std::vector<TableEntry>& table_dispatch();

// The statistic values of a continuous table: (n, d) in the order the cases run.
struct TableCase {
    double n;
    double d;
};
std::vector<TableCase> continuous_table_cases(const std::string& table_name);

#endif
