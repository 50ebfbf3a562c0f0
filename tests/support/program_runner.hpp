#ifndef BANDCORE_TESTS_PROGRAM_RUNNER_HPP
#define BANDCORE_TESTS_PROGRAM_RUNNER_HPP

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

// Runs a command line through the shell in a working directory and captures its standard
// output and exit status.
struct ProgramResult {
    std::string output;
    int exit_status;
};

inline ProgramResult run_program(const std::string& working_directory, const std::string& command_line) {
    const std::string command = "cd '" + working_directory + "' && " + command_line;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("popen failed");
    std::string output;
    std::array<char, 4096> chunk;
    std::size_t got;
    while ((got = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), got);
    const int status = pclose(pipe);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The output with its trailing "Time taken: <seconds>s\n" line removed; fails the caller's
// expectation through an empty optional-like marker when the line is missing.
inline std::string without_time_line(const std::string& output, bool* had_time_line) {
    static const std::regex time_line("Time taken: [0-9]+\\.[0-9]{5}s\n$");
    std::smatch match;
    *had_time_line = std::regex_search(output, match, time_line);
    return *had_time_line ? output.substr(0, output.size() - match.length()) : output;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

#endif
