#ifndef BANDRUN_TABLE_EXPERIMENTS_HPP
#define BANDRUN_TABLE_EXPERIMENTS_HPP

#include <string>
#include <vector>

// One record of a table: the sample size n (a whole number), the statistic value d, and
// whether the boundaries are the continuous KS band or the band for the table's F with jumps.
struct TableRecord {
    double n;
    double d;
    bool continuous_band;
};

// Everything a table run needs: where and how its records are written, the atoms of its
// hypothesised distribution (empty for the continuous tables) and its records in order.
struct TableSpec {
    std::string result_file;
    bool write_complement;  // 1 - p instead of p
    int precision;          // digits after the decimal point
    int repetitions;        // engine calls per record
    std::vector<double> atoms;
    std::vector<TableRecord> records;
};

// The spec of one of the thirteen tables; throws std::invalid_argument for any other name.
TableSpec table_spec(const std::string& table_name);

// Runs every record of the table in order, appending one record per case to its result file.
void run_table_experiment(const std::string& table_name, const std::string& boundary_file, bool use_fft);

// The thirteen table names, in the order the command line matches them.
const std::vector<std::string>& table_names();

#endif
