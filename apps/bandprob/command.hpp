#ifndef BANDPROB_COMMAND_HPP
#define BANDPROB_COMMAND_HPP

#include <map>
#include <string>

#include "arguments.hpp"
#include "output.hpp"

namespace bandprob {

// One command of bandprob: its help, the options it takes besides --json and --help, and its
// run, which adds its results to the report (printed once the run is done). A run throws on
// bad input; the message is printed once, by main.
struct Command {
    std::string name;
    std::string help;
    std::map<std::string, bool> options;  // option name -> takes a value
    void (*run)(const Arguments&, Report&);
};

// Each made by its own unit, command_NAME.cpp, with its help.
Command ecdf_command();
Command poisson_command();
Command ks_command();
Command kstest_command();
Command kstest2_command();
Command ks2samp_command();  // kstest2 by scipy's name
Command critical_command();
Command band_command();
Command power_command();
Command families_command();
Command ellband_command();
Command sbc_command();

}  // namespace bandprob

#endif
