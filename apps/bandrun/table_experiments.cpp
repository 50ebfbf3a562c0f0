/*
 * Turns a table name into a fixed list of boundary cases and runs them one after another.
 * table_spec builds the whole specification first, with small helpers expanding lists of sizes and
 * statistics into records. run_table_experiment then hands each record to run_table_case with a
 * callback that writes either the continuous band or the band with jumps. The order of the records
 * is the order in the result file, and the first record is the one that replaces the old content.
 */
#include "table_experiments.hpp"

#include <cmath>
#include <stdexcept>

#include "ks_boundaries.hpp"
#include "table_case.hpp"

namespace {
using Statistic = double (*)(double n);

// Records grouped by statistic, sizes ascending within a group.
std::vector<TableRecord> grid(const std::vector<double>& sizes, const std::vector<Statistic>& statistics,
                              bool continuous_band = true) {
    std::vector<TableRecord> records;
    // With seven sizes, records 0 to 6 belong to the first statistic and record 7 starts the
    // second. Each statistic is evaluated anew for every n.
    for (Statistic statistic : statistics)
        for (double n : sizes) records.push_back({n, statistic(n), continuous_band});
    return records;
}

// Records grouped by q, sizes within a group, with d = q / sqrt(n).
std::vector<TableRecord> scaled_grid(const std::vector<double>& qs, const std::vector<double>& sizes,
                                     bool continuous_band) {
    std::vector<TableRecord> records;
    // For example q = 3 and n = 25 give d = 3 / 5 = 0.6.
    for (double q : qs)
        for (double n : sizes) records.push_back({n, q / std::sqrt(n), continuous_band});
    return records;
}

// Both ends are included: whole_numbers(0, 3) gives the four atoms 0, 1, 2, 3, one for each jump
// of Binomial(3, 0.5). With fewer atoms than jumps upperlowerbounds_discontinuous throws.
std::vector<double> whole_numbers(int first, int last) {
    std::vector<double> atoms;
    for (int x = first; x <= last; ++x) atoms.push_back(x);
    return atoms;
}

// The tolerance of the band's jump tests (see upperlowerbounds_discontinuous).
constexpr double jump_test_tolerance = 1e-10;

const std::vector<double> small_sizes = {20, 40, 60, 80, 100, 120, 140};
// Must be the same double as the constant in distribution_functions.cpp. There F reaches 1 only
// from that value on; a slightly smaller atom would give about 0.8 and lose the jump of 0.2.
constexpr double log_2_5 = 0.9162907318741551;

std::vector<TableRecord> binomial_table_records() {
    return scaled_grid({3, 2, 1, 0.5, 0.2, 0.1}, {25, 400, 10000, 90000}, false);
}

std::vector<TableRecord> table2_records() {
    // Each pair twice: boundaries for the mixed F, then the continuous band.
    const TableRecord pairs[] = {{25, 0.25, false},    {100, 0.13, false},    {400, 0.065, false},
                                 {2500, 0.026, false}, {10000, 0.013, false}, {40000, 0.0065, false}};
    std::vector<TableRecord> records;
    // The loop variable is a copy, so switching its flag after the first push changes only the
    // second record of the pair. Six pairs give twelve records.
    for (TableRecord pair : pairs) {
        records.push_back(pair);
        pair.continuous_band = true;
        records.push_back(pair);
    }
    return records;
}
}  // namespace

// The braces fill TableSpec by position: file, complement, precision, repetitions, atoms, records.
// Precision and repetitions are both int, so swapping them would still compile.
TableSpec table_spec(const std::string& table_name) {
    if (table_name == "Table1") {
        return {"Table_1.txt",
                true,
                20,
                1,
                {0, log_2_5},
                scaled_grid({3, 2, 1, 0.5, 0.2, 0.15}, {25, 100, 400, 2500, 10000, 40000, 90000, 250000}, false)};
    }
    if (table_name == "Table2") return {"Table_2.txt", true, 20, 1, {0, log_2_5}, table2_records()};
    if (table_name == "Table3") return {"Table_3.txt", true, 20, 1, whole_numbers(0, 3), binomial_table_records()};
    if (table_name == "Table4") return {"Table_4.txt", true, 20, 1, whole_numbers(0, 7), binomial_table_records()};
    if (table_name == "Table5") return {"Table_5.txt", true, 20, 1, whole_numbers(0, 15), binomial_table_records()};
    if (table_name == "Table6") {
        return {"Table_6.txt",
                true,
                20,
                1,
                whole_numbers(1, 10),
                {{25, 0.2, false},
                 {30, 0.2, false},
                 {50, 0.22, false},
                 {100, 0.2, false},
                 {1000, 0.02, false},
                 {5000, 0.0094, false},
                 {10000, 0.0065, false},
                 {100000, 0.00241, false}}};
    }
    // The 76 digits matter for very small p: at n = 140 and d = 1/n, p is near 5e-60, which 20
    // digits in fixed notation would show as zero.
    if (table_name == "Table8_13") {
        return {"Table_8_13.txt",
                false,
                76,
                1,
                {},
                grid(small_sizes,
                     {[](double n) { return 1 / n; }, [](double n) { return std::sqrt(0.75 / n); },
                      [](double n) { return std::sqrt(0.76 / n); }, [](double n) { return std::sqrt(3.9 / n); },
                      [](double n) { return std::sqrt(4.1 / n); }, [](double n) { return std::sqrt(12 / n); }})};
    }
    if (table_name == "Table14_16") {
        return {
            "Table_14_16.txt",
            false,
            50,
            1,
            {},
            grid({141, 500, 1000, 5000, 10000, 50000, 100000},
                 {[](double n) { return std::pow(1.3 / n, 2.0 / 3.0); },
                  [](double n) { return std::pow(1.4 / n, 2.0 / 3.0); }, [](double n) { return std::sqrt(10 / n); }})};
    }
    if (table_name == "Table17") {
        std::vector<TableRecord> records;
        // 1.0 / 6 keeps the division in floating point; 1 / 6 would be 0 and make d zero.
        for (double q : {0.1, 0.125, 1.0 / 6, 0.25, 0.5, 1.0, 2.0})
            records.push_back({100001, q / std::sqrt(100001.0), true});
        return {"Table_17.txt", false, 65, 1, {}, records};
    }
    if (table_name == "Table18") {
        // n is a double, so 4 / n is not truncated: n = 100 gives d = 0.2.
        return {"Table_18.txt", true, 20, 1, {}, grid(small_sizes, {[](double n) { return std::sqrt(4 / n); }})};
    }
    if (table_name == "Table19_21") {
        return {"Table_19_21.txt",
                true,
                20,
                1,
                {},
                grid({141, 500, 1000, 10000, 100000},
                     {[](double n) { return std::sqrt(2.1 / n); }, [](double n) { return std::sqrt(2.2 / n); },
                      [](double n) { return std::sqrt(7 / n); }})};
    }
    if (table_name == "Table22") {
        return {"Table_22.txt",
                true,
                20,
                1,
                {},
                grid({100001, 200000, 300000}, {[](double n) { return std::sqrt(3 / n); }})};
    }
    if (table_name == "Table24") {
        // Here the size is the outer loop and the statistic the inner one.
        std::vector<TableRecord> records;
        // scaled_grid would group by q, so the loops are written out: six records for n = 10 come
        // first, then six for n = 100. At n = 10 and q = 4, d is about 1.26, and upperlowerbounds
        // clamps the steps to [0, 1].
        for (double n : {10, 100, 140, 141, 1000, 10000, 100000})
            for (double q : {0.25, 0.5, 1.0, 2.0, 3.0, 4.0}) records.push_back({n, q / std::sqrt(n), true});
        // The recorded time is the total of the 100 engine calls, not their average.
        return {"Table_24.txt", true, 20, 100, {}, records};
    }
    // Names match exactly, including case.
    throw std::invalid_argument("unknown table " + table_name);
}

void run_table_experiment(const std::string& table_name, const std::string& boundary_file, bool use_fft) {
    // An unknown name throws here, before any file is touched.
    const TableSpec spec = table_spec(table_name);
    for (std::size_t k = 0; k < spec.records.size(); ++k) {
        const TableRecord record = spec.records[k];
        const std::vector<double>& atoms = spec.atoms;
        // Capturing by reference is enough because run_table_case calls this before it returns,
        // while record and atoms are still alive.
        auto build_boundaries = [&] {
            // The steps go to the file that the case then reads back.
            if (record.continuous_band) {
                upperlowerbounds(record.n, record.d, boundary_file);
            } else {
                // A fresh copy of the atoms for every case.
                upperlowerbounds_discontinuous(atoms, static_cast<int>(record.n), record.d, jump_test_tolerance,
                                               table_name, boundary_file);
            }
        };
        // An exception in case k ends the run, and the records of the cases before it stay in the
        // result file.
        run_table_case(spec.result_file, k == 0, build_boundaries, boundary_file, record.n, use_fft,
                       spec.write_complement, spec.precision, spec.repetitions);
    }
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. A name added here also needs a branch in table_spec, which otherwise throws for it.
const std::vector<std::string>& table_names() {
    static const std::vector<std::string> names = {"Table1",     "Table2",    "Table3",     "Table4",  "Table5",
                                                   "Table6",     "Table8_13", "Table14_16", "Table17", "Table18",
                                                   "Table19_21", "Table22",   "Table24"};
    return names;
}
