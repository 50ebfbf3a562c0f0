// bandprob families: the distribution families --dist knows, from the library's registry.

#include <bandcore/families.hpp>

#include "command.hpp"

namespace bandprob {
namespace {

const char* const help =
    "Usage: bandprob families [--json]\n"
    "The distribution families and forms that --dist takes (as 'bandprob ks --help' lists\n"
    "them), one line each: NAME:PARAMETERS, what it is and what the parameters must satisfy.\n"
    "With --json, the families as a list of {name, parameters, conditions, description,\n"
    "discrete, fittable}: fittable ones can be estimated by 'bandprob kstest --estimate'.\n";

void run(const Arguments& arguments, Report& report) {
    expect_positional(arguments, 0, "bandprob families");
    Json list = Json::array();
    for (const bandcore::Family& family : bandcore::families()) {
        // These keys are the ones the help promises to readers of --json, so a renamed key needs
        // the same change there.
        list.push_back({{"name", family.name},
                        {"parameters", family.parameters},
                        {"conditions", family.conditions},
                        {"description", family.description},
                        {"discrete", family.discrete},
                        {"fittable", family.fittable}});
    }
    // The JSON list and the readable listing are handed over separately: the text is left empty
    // here, and the next call supplies the lines from families_help, which the help of ks also
    // includes with another argument.
    report.add("families", "families", "", list);
    report.replace_text(bandcore::families_help(0));
}

}  // namespace

Command families_command() { return {"families", help, {}, run}; }

}  // namespace bandprob
