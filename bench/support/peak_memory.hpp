#ifndef BANDCORE_BENCH_PEAK_MEMORY_HPP
#define BANDCORE_BENCH_PEAK_MEMORY_HPP

#include <fstream>
#include <string>

// The process's peak resident memory so far (VmHWM), in MiB; 0 where /proc is missing.
inline double peak_resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

#endif
