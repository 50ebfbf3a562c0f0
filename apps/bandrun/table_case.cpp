#include "table_case.hpp"

#include <ctime>
#include <fstream>
#include <locale>
#include <sstream>
#include <stdexcept>

#include <bandcore/boundary_functions_file.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>

namespace {
[[noreturn]] void result_file_error(const std::string& result_file) {
    throw std::runtime_error("Unable to write result file '" + result_file + "'");
}
}  // namespace

std::string format_record(bool first, double value, double seconds, int precision) {
    std::ostringstream record;
    record.imbue(std::locale::classic());
    record.setf(std::ios::fixed, std::ios::floatfield);
    record.precision(precision);
    if (!first) record << "\n";
    record << "Probability: " << value << "\nTime taken: " << seconds << "\n";
    return record.str();
}

void run_table_case(const std::string& result_file, bool first, const std::function<void()>& build_boundaries,
                    const std::string& boundary_file, double n, bool use_fft, bool write_complement, int precision,
                    int repetitions) {
    build_boundaries();
    const auto [g_steps, h_steps] = read_verified_boundaries_file(boundary_file);

    // Opened before the computation so that an unwritable file is reported before the work.
    std::ofstream out(result_file, first ? std::ios::out | std::ios::trunc : std::ios::out | std::ios::app);
    if (!out.is_open()) result_file_error(result_file);

    const std::clock_t t0 = std::clock();
    double p = 0;
    for (int r = 0; r < repetitions; ++r) {
        p = ecdf_noncrossing_probability(static_cast<int>(n), g_steps, h_steps, use_fft);
    }
    const double value = write_complement ? 1.0 - p : p;
    const double seconds = static_cast<double>(std::clock() - t0) * 1e-6;

    // The record is composed first and written whole, so it is never left half-written.
    out << format_record(first, value, seconds, precision) << std::flush;
    out.close();
    if (out.fail()) result_file_error(result_file);
}
