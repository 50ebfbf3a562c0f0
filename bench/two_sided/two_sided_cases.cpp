/*
 * Turns a fixed list of band specifications into boundary steps. Each request picks a row by
 * index, runs the matching builder in a temporary directory and parses the file it wrote. Nothing
 * is cached, so asking for the same index twice builds the band twice.
 */
#include "two_sided_cases.hpp"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include <bandcore/boundary_functions_file.hpp>
#include "ks_boundaries.hpp"

namespace {
struct Spec {
    const char* name;
    const char* table;  // "" for the continuous band
    int n;
    double d;
};

// Each d is C / sqrt(n): for example 3 / sqrt(90000) = 3 / 300 = 0.01.
const Spec specs[] = {
    {"ks_n1e3_sqrt3", "", 1000, std::sqrt(3.0 / 1000)},
    {"ks_n1e4_sqrt3", "", 10000, std::sqrt(3.0 / 10000)},
    {"ks_n1e5_sqrt3", "", 100000, std::sqrt(3.0 / 100000)},
    {"ks_n1e5_4", "", 100000, 4 / std::sqrt(100000.0)},
    {"table5_q3_n90000", "Table5", 90000, 3 / std::sqrt(90000.0)},
    {"table1_q3_n250000", "Table1", 250000, 3 / std::sqrt(250000.0)},
};

// The builders write "Boundary_Crossing_Time.txt" in the working directory: build in a
// directory of our own and read the steps back, exactly as the table program does.
TwoSidedCase build(const Spec& spec) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // mkdtemp overwrites the six X's in place, so the string holds the real directory name
    // afterwards.
    std::string directory = (std::filesystem::temp_directory_path() / "bandcore_bench_XXXXXX").string();
    if (mkdtemp(directory.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // The working directory belongs to the whole process, so no other thread may rely on relative
    // paths during a build.
    std::filesystem::current_path(directory);
    const std::string table = spec.table;
    if (table.empty()) {
        upperlowerbounds(spec.n, spec.d);
    } else if (table == "Table5") {
        std::vector<double> atoms;
        for (int k = 0; k <= 15; ++k) atoms.push_back(k);
        upperlowerbounds_discontinuous(atoms, spec.n, spec.d, 1e-10, table);
    } else {
        upperlowerbounds_discontinuous({0, 0.9162907318741551}, spec.n, spec.d, 1e-10, table);
    }
    auto [g, h] = read_boundaries_file("Boundary_Crossing_Time.txt");
    // Must come before the removal: otherwise the process would be left in a deleted directory and
    // the next current_path() would fail.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
    return {spec.name, spec.n, std::move(g), std::move(h)};
}
}  // namespace

int two_sided_case_count() { return static_cast<int>(sizeof specs / sizeof specs[0]); }

// The index is not checked; it must lie in 0 .. two_sided_case_count() - 1.
TwoSidedCase two_sided_case(int index) { return build(specs[index]); }
