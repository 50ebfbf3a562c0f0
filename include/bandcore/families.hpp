#ifndef BANDCORE_FAMILIES_HPP
#define BANDCORE_FAMILIES_HPP

#include <string>
#include <vector>

namespace bandcore {

// A family of distributions that Distribution::parse knows by name, as NAME:PARAMETERS
// ("poisson:4", "normal:0,1"). The list is the library's one registry of families: the parser,
// the fits of the bootstrap, the programs' help texts and the bindings' lists all read it.
struct Family {
    std::string name;  // "poisson"
    // The name of the same family in scipy.stats ("norm" for normal), which the fits accept as
    // well; empty where scipy has none of the same law (its geom counts trials, not failures).
    // Only the name: scipy's parameters (loc, scale) are not the library's.
    std::string scipy_name;
    std::vector<std::string> parameters;  // their names in the order of the spec: {"lambda"}
    std::string conditions;               // what they must satisfy: "0 < lambda <= 10^7"
    std::string description;              // a phrase: "Poisson"
    bool discrete = false;                // on whole numbers (true) or continuous
    // fit_distribution and bootstrap_ks_test estimate its parameters by maximum likelihood;
    // the first `fixed_parameters` of them are given with the family instead ("binomial:10").
    bool fittable = false;
    int fixed_parameters = 0;

    std::string usage() const;  // "poisson:lambda"
};

// Every family, continuous ones first, in the order of the help texts.
const std::vector<Family>& families();

// The family of that name, or nullptr.
const Family* find_family(const std::string& name);

// The forms of a distribution besides the families, "NAME:...": one line each, for help texts.
struct DistributionForm {
    std::string usage;        // "empirical:PATH"
    std::string description;  // "the empirical distribution of a reference sample file"
};
const std::vector<DistributionForm>& distribution_forms();

// The families and forms as a help text: one line per family or form, each starting with
// `indent` spaces, e.g. "  poisson:lambda         Poisson (0 < lambda <= 10^7), discrete".
std::string families_help(int indent = 2);

}  // namespace bandcore

#endif
