#ifndef BANDCORE_APPS_OUTPUT_CHECK_HPP
#define BANDCORE_APPS_OUTPUT_CHECK_HPP

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

// The last step of the three programs: everything printed must reach standard output. A full
// disk or a closed descriptor fails a write or the final flush, and is then a failure, not a
// success without the result; it is told on standard error ("<program>: cannot write the
// output: <reason>"), since standard output is what failed. Returns `status`, or 1 for a failed
// output when `status` is 0. (Program plumbing, not the library's: libbandcore prints nothing
// of its own on its namespaced interface.)
inline int checked_output(const char* program, int status) {
    // The output is buffered until here, so that this flush meets the failure and errno tells
    // its reason.
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (!std::cout || !flushed || std::ferror(stdout)) {
        std::cerr << program << ": cannot write the output: " << (error ? std::strerror(error) : "write error") << "\n";
        return status != 0 ? status : 1;
    }
    return status;
}

#endif
