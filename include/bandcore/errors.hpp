#ifndef BANDCORE_ERRORS_HPP
#define BANDCORE_ERRORS_HPP

#include <stdexcept>

namespace bandcore {

// Input the library cannot compute with: a malformed number, file or distribution, a value out
// of range, a sample that is empty or holds an infinite value, a request over the memory
// budget. Thrown where the fault is found, with a one-line message that names it and needs no
// rewriting by a caller: the programs print it as it is, Python raises it as ValueError and R
// as an R error. Derived from std::invalid_argument, which callers of older versions catch.
class input_error : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace bandcore

#endif
