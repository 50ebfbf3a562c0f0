// The libFuzzer entry point of one harness, chosen at compile time (BANDCORE_FUZZ_HARNESS).

#include <cstdio>
#include <cstdlib>

#include "harnesses.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        bandcore_fuzz::BANDCORE_FUZZ_HARNESS(data, size);
    } catch (const bandcore_fuzz::InvariantViolation& e) {
        std::fprintf(stderr, "invariant violated: %s\n", e.what());
        std::abort();
    }
    return 0;
}
