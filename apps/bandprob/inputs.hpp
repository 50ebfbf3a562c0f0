#ifndef BANDPROB_INPUTS_HPP
#define BANDPROB_INPUTS_HPP

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/errors.hpp>
#include <bandcore/sample_table.hpp>

#include "arguments.hpp"

namespace bandprob {

// The lower and upper steps of a boundary-functions file, each line bounded by what the
// command can use of it: `usable_steps` (n for the ECDF of n samples, RATE for a Poisson
// process), named `usable_from` in the message.
std::pair<std::vector<double>, std::vector<double>> read_boundaries(const std::string& path, double usable_steps,
                                                                    const std::string& usable_from);

// The options every command that reads a sample takes: --column C and --by G.
const std::map<std::string, bool>& sample_options();

// Whether --by G asks for one result per group.
bool grouped_by(const Arguments& arguments);

// The sample file (or table, "-" for standard input) as the command line asks for it, with a
// notice on standard error of the missing values it dropped.
bandcore::SampleTable read_samples(const Arguments& arguments, const std::string& path);
// ... with its groups named by column `group_by` of the table, whatever --by says.
bandcore::SampleTable read_samples(const Arguments& arguments, const std::string& path, const std::string& group_by);

// The library's call on one group's values: it cannot know which group they are, so a refusal
// is told with the group's name (`where`: "group NAME: ", empty for a sample of one group).
template <class Call>
auto in_group(const std::string& where, const Call& call) {
    if (where.empty()) return call();
    try {
        return call();
    } catch (const std::invalid_argument& e) {
        throw bandcore::input_error(where + e.what());
    }
}

}  // namespace bandprob

#endif
