#include "inputs.hpp"

#include <algorithm>
#include <ios>
#include <iostream>
#include <stdexcept>

#include <bandcore/boundary_functions_file.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/missing_values.hpp>

namespace bandprob {

std::pair<std::vector<double>, std::vector<double>> read_boundaries(const std::string& path, double usable_steps,
                                                                    const std::string& usable_from) {
    // The reader's messages are those of the table programs, which name their files
    // themselves: a check of the steps does not say which file. The file's name is added here,
    // once.
    try {
        return bandcore::read_boundary_steps(path, usable_steps, usable_from);
    } catch (const std::runtime_error& e) {
        std::string message = e.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        const std::string prefix = "boundary-functions file '" + path + "'";
        if (message.rfind(prefix, 0) == 0) throw bandcore::input_error(message);
        throw bandcore::input_error(prefix + ": " + message);
    }
}

const std::map<std::string, bool>& sample_options() {
    static const std::map<std::string, bool> options = {{"column", true}, {"by", true}};
    return options;
}

bool grouped_by(const Arguments& arguments) { return arguments.has("by") && !arguments.option("by").empty(); }

bandcore::SampleTable read_samples(const Arguments& arguments, const std::string& path) {
    return read_samples(arguments, path, arguments.has("by") ? arguments.option("by") : "");
}

bandcore::SampleTable read_samples(const Arguments& arguments, const std::string& path, const std::string& group_by) {
    bandcore::SampleReadOptions read;
    if (arguments.has("column")) read.column = arguments.option("column");
    read.group_by = group_by;
    bandcore::SampleTable table = bandcore::read_sample_table(path, read);
    // The library's policy: missing values dropped with a notice, refused under --strict.
    if (table.missing > 0 && arguments.has("strict")) {
        throw bandcore::input_error("--strict: " + bandcore::refused_missing_values_message(table.missing));
    }
    if (table.missing > 0) std::cerr << "bandprob: notice: " << bandcore::missing_values_notice(table.missing) << "\n";
    return table;
}

}  // namespace bandprob
