#ifndef BANDRUN_TABLE_CASE_HPP
#define BANDRUN_TABLE_CASE_HPP

#include <functional>
#include <string>

// One record of a result file: "\n" before every record but the first, then
// "Probability: <value>\nTime taken: <seconds>\n", both in fixed notation with `precision`
// digits after the point in the classic "C" locale.
std::string format_record(bool first, double value, double seconds, int precision);

// One case of a table: run the build step (it writes "Boundary_Crossing_Time.txt"), read and
// validate the boundary-functions file named on the command line, compute the non-crossing
// probability p with `repetitions` engine calls, and write p or 1 - p with the processor time
// of the engine calls as one whole record to the result file (the first record replaces the
// file's content, later ones append). Errors propagate as exceptions; a result file that
// cannot be opened or written is a std::runtime_error naming it, and no partial record is left
// behind by an engine error. Runs in one directory may share the files: the build and the
// read-back hold an advisory lock on "<boundary_file>.lock" (under which the temporary files
// that killed runs left of the boundary file are removed), and each record is appended whole
// under a lock on the result file. The result and the lock file are never opened through a
// symbolic link: a link in their place is an error that says so.
void run_table_case(const std::string& result_file, bool first, const std::function<void()>& build_boundaries,
                    const std::string& boundary_file, double n, bool use_fft, bool write_complement, int precision,
                    int repetitions);

#endif
