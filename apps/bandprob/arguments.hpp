#ifndef BANDPROB_ARGUMENTS_HPP
#define BANDPROB_ARGUMENTS_HPP

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sup_statistics.hpp>

namespace bandprob {

// A command's line: positional arguments and named options. A small parser of its own, not
// CLI11: its messages, "--name=value" and a value that starts with "--" are the program's.
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;  // --name VALUE, or "" for flags
    bool has(const std::string& name) const { return options.count(name) > 0; }
    const std::string& option(const std::string& name) const { return options.at(name); }
};

// The words after the command's name. `known` maps each option's name to whether it takes a
// value; a word "--name" or "--name=VALUE" is an option, any other word a positional one.
Arguments parse_arguments(const std::vector<std::string>& words, const std::string& command,
                          const std::map<std::string, bool>& known);

void expect_positional(const Arguments& arguments, std::size_t count, const char* usage);

// N: a whole number from 0 to 10^7.
int parse_count(const std::string& text, const std::string& what);
// D, RATE: a finite number >= 0.
double parse_real(const std::string& text, const std::string& what);
// A finite number of either sign.
double parse_number(const std::string& text, const std::string& what);
// ALPHA: a number in (0, 1).
double parse_level(const std::string& text);
// --NAME B: a whole number from 0 to `largest`, or `fallback` without the option.
long count_option(const Arguments& arguments, const std::string& name, long fallback, long largest);
// --workers W: threads, as the library means workers (<bandcore/workers.hpp>: 0 or negative is
// every CPU of the affinity mask); every CPU without it.
int workers_option(const Arguments& arguments);

// --dist, or the continuous F (uniform) without it.
bandcore::Distribution distribution_option(const Arguments& arguments);
// --OPTION DISTRIBUTION, which `command` needs: its text, or the distribution.
const std::string& required_distribution_text(const Arguments& arguments, const std::string& option,
                                              const std::string& command);
bandcore::Distribution required_distribution(const Arguments& arguments, const std::string& option,
                                             const std::string& command);
bandcore::Alternative alternative_option(const Arguments& arguments);

// The statistic's name for the report: D_n, D_n+ or D_n-.
std::string statistic_name(bandcore::Alternative alternative);

// --statistic ks|hc|bj|rbj|renyi|renyi-upper|ell with --range A,B: none for ks (the default), else
// the sup statistic with the alternative (--range without a sup statistic is an input error).
std::optional<bandcore::SupBandStatistic> sup_statistic_option(const Arguments& arguments);

// The options --statistic and --range, for the commands that take them.
const std::map<std::string, bool>& statistic_options();

}  // namespace bandprob

#endif
