/*
 * Maps table names to experiments and runs the continuous tables case by case. A caller takes a
 * function from table_dispatch and passes the table name back to it; run_continuous_table uses
 * that name to look up both the output settings and the (n, d) cases, then hands each case to
 * run_table_case. A continuous table therefore needs a matching entry in all three places: the
 * dispatch list, continuous_output and continuous_table_cases.
 */
#include "table_experiments.hpp"

#include <cmath>
#include <stdexcept>

#include "ks_boundaries.hpp"
#include "table_case.hpp"

namespace {
// Output settings of one table.
struct TableOutput {
    const char* result_file;
    bool write_complement;  // 1 - p instead of p
    int precision;
    int repetitions;        // engine calls per case
};

std::vector<TableCase> grid(const std::vector<double>& sizes, const std::vector<double (*)(double)>& statistics) {
    // Group by statistic, sizes ascending within a group.
    std::vector<TableCase> cases;
    // Sizes {20, 40} with statistics f and g give (20, f(20)), (40, f(40)), (20, g(20)), (40,
    // g(40)). The statistics are plain function pointers, so a lambda passed here cannot capture
    // anything.
    for (auto statistic : statistics)
        for (double n : sizes) cases.push_back({n, statistic(n)});
    return cases;
}

// Shared by Table8_13 and Table18, so a change here alters the cases of both.
const std::vector<double> small_sizes = {20, 40, 60, 80, 100, 120, 140};

TableOutput continuous_output(const std::string& table_name) {
    if (table_name == "Table8_13") return {"Table_8_13.txt", false, 76, 1};
    if (table_name == "Table14_16") return {"Table_14_16.txt", false, 50, 1};
    if (table_name == "Table17") return {"Table_17.txt", false, 65, 1};
    if (table_name == "Table18") return {"Table_18.txt", true, 20, 1};
    if (table_name == "Table19_21") return {"Table_19_21.txt", true, 20, 1};
    if (table_name == "Table22") return {"Table_22.txt", true, 20, 1};
    // The 7 sizes and 6 statistics of this table make 42 cases, so 100 repetitions mean 4200
    // engine calls.
    if (table_name == "Table24") return {"Table_24.txt", true, 20, 100};
    // run_continuous_table asks for the settings first, so an unknown name fails here instead of
    // passing as a table with no cases.
    throw std::logic_error("not a continuous table: " + table_name);
}

void run_continuous_table(const std::string& table_name, const std::string& boundary_file, bool use_fft) {
    const TableOutput output = continuous_output(table_name);
    const std::vector<TableCase> cases = continuous_table_cases(table_name);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const TableCase c = cases[k];
        // The boundary computation is passed as a callable, so run_table_case decides when it
        // runs. It captures c by value and does not depend on the cases vector. The second
        // argument is true for the first case only.
        run_table_case(output.result_file, k == 0, [c] { upperlowerbounds(c.n, c.d); }, boundary_file, c.n, use_fft,
                       output.write_complement, output.precision, output.repetitions);
    }
}

// Has the TableExperiment signature, so these tables stay known by name in the dispatch list but
// fail when run.
void not_available_yet(const std::string& table_name, const std::string&, bool) {
    throw std::runtime_error(table_name + " is not available yet.");
}
}  // namespace

std::vector<TableCase> continuous_table_cases(const std::string& table_name) {
    if (table_name == "Table8_13") {
        return grid(small_sizes, {[](double n) { return 1 / n; },
                                  [](double n) { return std::sqrt(0.75 / n); },
                                  [](double n) { return std::sqrt(0.76 / n); },
                                  [](double n) { return std::sqrt(3.9 / n); },
                                  [](double n) { return std::sqrt(4.1 / n); },
                                  [](double n) { return std::sqrt(12 / n); }});
    }
    if (table_name == "Table14_16") {
        // These powers hold n d^(3/2) fixed at 1.3 or 1.4, giving d of about 0.0119 for 1.3 at n =
        // 1000. The exponent must stay in floating point, as the integer quotient 2 / 3 is 0 and
        // would make d equal to 1.
        return grid({141, 500, 1000, 5000, 10000, 50000, 100000},
                    {[](double n) { return std::pow(1.3 / n, 2.0 / 3.0); },
                     [](double n) { return std::pow(1.4 / n, 2.0 / 3.0); },
                     [](double n) { return std::sqrt(10 / n); }});
    }
    if (table_name == "Table17") {
        std::vector<TableCase> cases;
        // The size is fixed and sqrt(n) d takes each value of q, so q = 0.5 gives d of about
        // 0.00158.
        for (double q : {0.1, 0.125, 1.0 / 6, 0.25, 0.5, 1.0, 2.0}) cases.push_back({100001, q / std::sqrt(100001.0)});
        return cases;
    }
    if (table_name == "Table18") return grid(small_sizes, {[](double n) { return std::sqrt(4 / n); }});
    if (table_name == "Table19_21") {
        return grid({141, 500, 1000, 10000, 100000}, {[](double n) { return std::sqrt(2.1 / n); },
                                                      [](double n) { return std::sqrt(2.2 / n); },
                                                      [](double n) { return std::sqrt(7 / n); }});
    }
    if (table_name == "Table22") return grid({100001, 200000, 300000}, {[](double n) { return std::sqrt(3 / n); }});
    if (table_name == "Table24") {
        // Here the size is the outer loop and the statistic the inner one.
        std::vector<TableCase> cases;
        // The cases start with all six q at n = 10, an order grid cannot produce. There d runs
        // from about 0.079 up to about 1.265, so it is not limited to 1.
        for (double n : {10, 100, 140, 141, 1000, 10000, 100000})
            for (double q : {0.25, 0.5, 1.0, 2.0, 3.0, 4.0}) cases.push_back({n, q / std::sqrt(n)});
        return cases;
    }
    // A name without cases here, such as Table1, gives an empty vector and no exception.
    return {};
}

const std::vector<TableEntry>& table_dispatch() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<TableEntry> entries = {
        {"Table1", not_available_yet},          {"Table2", not_available_yet},
        {"Table3", not_available_yet},          {"Table4", not_available_yet},
        {"Table5", not_available_yet},          {"Table6", not_available_yet},
        {"Table8_13", run_continuous_table},    {"Table14_16", run_continuous_table},
        {"Table17", run_continuous_table},      {"Table18", run_continuous_table},
        {"Table19_21", run_continuous_table},   {"Table22", run_continuous_table},
        {"Table24", run_continuous_table},
    };
    return entries;
}
