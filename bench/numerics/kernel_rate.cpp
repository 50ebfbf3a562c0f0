// The banded kernel's rate against the machine's peak of multiply-adds, measured in one
// process on one core: the peak from independent chains of vector multiply-adds (enough of
// them to cover the latency: 4 cycles on 2 pipes needs 8), the kernel on the shapes of the
// block engine at n = 10^6 on the KS band sqrt(3/n) (the interior of a block: 3464 outputs
// with the Poisson(35) band; a strip: 240 outputs with a step's Poisson(0.55) band), counting
// every multiply-add of the sum (high and low parts).
// Usage: kernel_rate [seconds per measurement, default 0.2] [rounds, default 7]
//        (pin it: taskset -c K; BANDCORE_NO_AVX512=1 or BANDCORE_NO_AVX2=1 for the other kernels)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "numerics/banded_convolution.hpp"
#include "numerics/poisson_pmf_band.hpp"

using bandcore::detail::banded_padding;
using bandcore::detail::convolve_banded_padded;
using bandcore::detail::KernelBand;
using bandcore::detail::PoissonPMFBands;

namespace {
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Multiply-adds per second of `Chains` (at most 12) independent chains of 4-wide vector
// multiply-adds, written in assembly so that the compiler keeps every chain in a register:
// ymm0 .. ymm{Chains-1} += ymm14 * ymm15, 32 rounds per loop.
#define BANDCORE_FMA(k) "vfmadd231pd %%ymm15, %%ymm14, %%ymm" #k "\n\t"
#define BANDCORE_FMA4(a, b, c, d) BANDCORE_FMA(a) BANDCORE_FMA(b) BANDCORE_FMA(c) BANDCORE_FMA(d)
template <int Chains>
__attribute__((target("avx2,fma"), noinline)) void fma_rounds(long long loops) {
    static_assert(Chains == 4 || Chains == 8 || Chains == 12, "4, 8 or 12 chains");
    for (long long l = 0; l < loops; ++l) {
        for (int r = 0; r < 32; ++r) {
            if constexpr (Chains == 4) {
                asm volatile(BANDCORE_FMA4(0, 1, 2, 3)::: "xmm0", "xmm1", "xmm2", "xmm3");
            } else if constexpr (Chains == 8) {
                asm volatile(BANDCORE_FMA4(0, 1, 2, 3) BANDCORE_FMA4(4, 5, 6, 7)::
                                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
            } else {
                asm volatile(BANDCORE_FMA4(0, 1, 2, 3) BANDCORE_FMA4(4, 5, 6, 7) BANDCORE_FMA4(8, 9, 10, 11)::
                                 : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                                   "xmm10", "xmm11");
            }
        }
    }
}
#undef BANDCORE_FMA4
#undef BANDCORE_FMA

template <int Chains>
double fma_peak(double budget) {
    // ymm14 and ymm15 hold whatever they hold: the rate of a multiply-add does not depend on
    // its operands (no subnormals are produced from the zeros they start with in practice;
    // the best of several rounds is taken).
    long long loops = 1 << 12;
    double best = 0;
    const auto start = std::chrono::steady_clock::now();
    while (seconds_since(start) < budget) {
        const auto round = std::chrono::steady_clock::now();
        fma_rounds<Chains>(loops);
        const double elapsed = seconds_since(round);
        best = std::max(best, static_cast<double>(loops) * 32 * Chains * 4 / elapsed);
        if (elapsed < 0.01) loops *= 2;
    }
    return best;
}

// Multiply-adds per second of the padded banded sum of `size` outputs with the band.
double kernel_rate(int size, const KernelBand& band, double budget) {
    std::vector<double> input(static_cast<std::size_t>(band.last + 1 + size + banded_padding), 0.0);
    std::vector<double> output(static_cast<std::size_t>(size + banded_padding), 0.0);
    for (int i = 0; i < size; ++i) input[static_cast<std::size_t>(band.last + 1 + i)] = 1.0 / (1 + i % 17);
    const int low = std::max(0, band.low_last - band.low_first + 1);
    const double per_call = static_cast<double>(size) * (band.last - band.first + 1 + low);
    long long calls = 0;
    const auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    do {
        for (int r = 0; r < 64; ++r) {
            convolve_banded_padded(size, band, input.data() + band.last + 1, output.data());
            asm volatile("" ::"r"(output.data()) : "memory");
        }
        calls += 64;
        elapsed = seconds_since(start);
    } while (elapsed < budget);
    return static_cast<double>(calls) * per_call / elapsed;
}
}  // namespace

// The median of the values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main(int argc, char** argv) {
    const double budget = argc > 1 ? std::atof(argv[1]) : 0.2;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    // The bands of the block engine at n = 10^6 (first run, tail bound 2^-88; low parts for
    // the terms of at least 1e-3 of the largest, as the engine keeps them).
    const long double tail = 0x1p-88L;
    PoissonPMFBands block_bands(1000001, static_cast<double>(tail), 1e-3L);
    PoissonPMFBands strip_bands(1000001, static_cast<double>(tail), 1e-3L);
    const KernelBand interior = block_bands.band(35.0L).kernel();
    const KernelBand strip = strip_bands.band(0.55L).kernel();
    // Rounds of the peak and the kernel one after the other, so that each ratio compares
    // rates measured under the same load; the medians over the rounds.
    std::vector<double> peak4, peak8, peak12, interior_rate, strip_rate, interior_share, strip_share;
    for (int r = 0; r < rounds; ++r) {
        peak4.push_back(fma_peak<4>(budget / 2));
        peak8.push_back(fma_peak<8>(budget / 2));
        peak12.push_back(fma_peak<12>(budget));
        const double peak = std::max({peak4.back(), peak8.back(), peak12.back()});
        interior_rate.push_back(kernel_rate(3464, interior, budget));
        strip_rate.push_back(kernel_rate(240, strip, budget));
        interior_share.push_back(interior_rate.back() / peak);
        strip_share.push_back(strip_rate.back() / peak);
    }
    const double peak = std::max({median(peak4), median(peak8), median(peak12)});
    std::printf("| measurement (median of %d rounds) | G multiply-adds/s | share of the peak |\n|---|---|---|\n",
                rounds);
    std::printf("| peak, 4 chains | %.2f | %.2f |\n", median(peak4) / 1e9, median(peak4) / peak);
    std::printf("| peak, 8 chains | %.2f | %.2f |\n", median(peak8) / 1e9, median(peak8) / peak);
    std::printf("| peak, 12 chains | %.2f | %.2f |\n", median(peak12) / 1e9, median(peak12) / peak);
    std::printf("| interior: 3464 outputs, %d terms | %.2f | %.2f |\n", interior.last - interior.first + 1,
                median(interior_rate) / 1e9, median(interior_share));
    std::printf("| strip: 240 outputs, %d terms | %.2f | %.2f |\n", strip.last - strip.first + 1,
                median(strip_rate) / 1e9, median(strip_share));
}
