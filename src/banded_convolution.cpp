#include "banded_convolution.hpp"

#include <algorithm>
#include <cstdlib>

namespace {
// Four doubles; the alignment of 8 makes loads and stores through it unaligned-safe.
typedef double Vec4 __attribute__((vector_size(32), aligned(8)));

// Outputs i = begin .. end-1, each a full band of width W: sum_t band[t] * in[i - first - t].
// A block of 4 x Accumulators outputs keeps that many independent multiply-add chains in
// flight (7 with AVX2: the accumulators and the sliding window fill the 16 registers). The input vector that term t + 4 needs for accumulator a is the one term t needed
// for accumulator a - 1, so the terms are taken in four interleaved sequences t = s, s + 4, ...
// that slide a window of Accumulators vectors down the input: one load per Accumulators
// multiply-adds instead of one per multiply-add.
template <int Accumulators>
__attribute__((always_inline)) inline int full_band_blocks(int begin, int end, const double* band, int first, int W,
                                                           const double* input, double* output) {
    constexpr int block = 4 * Accumulators;
    int i = begin;
    for (; i + block <= end; i += block) {
        Vec4 acc[Accumulators] = {};
        const double* base = input + i - first;
        for (int s = 0; s < 4 && s < W; ++s) {
            Vec4 window[Accumulators];
            for (int a = 0; a < Accumulators; ++a) window[a] = *reinterpret_cast<const Vec4*>(base - s + 4 * a);
            for (int t = s;;) {
                const double coefficient = band[t];
                for (int a = 0; a < Accumulators; ++a) acc[a] += coefficient * window[a];
                t += 4;
                if (t >= W) break;
                for (int a = Accumulators - 1; a > 0; --a) window[a] = window[a - 1];
                window[0] = *reinterpret_cast<const Vec4*>(base - t);
            }
        }
        for (int a = 0; a < Accumulators; ++a) *reinterpret_cast<Vec4*>(output + i + 4 * a) = acc[a];
    }
    return i;
}

__attribute__((target("avx2,fma"))) int full_band_avx2(int begin, int end, const double* band, int first, int W,
                                                       const double* input, double* output) {
    return full_band_blocks<7>(begin, end, band, first, W, input, output);
}

int full_band_generic(int begin, int end, const double* band, int first, int W, const double* input,
                      double* output) {
    return full_band_blocks<2>(begin, end, band, first, W, input, output);
}

// BANDCORE_NO_AVX2 in the environment forces the generic kernel (for tests and comparisons).
bool has_avx2_and_fma() {
    static const bool supported =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && std::getenv("BANDCORE_NO_AVX2") == nullptr;
    return supported;
}

double partial_sum(int i, const double* band, int first, int last, const double* input) {
    double sum = 0;
    const int top = std::min(i, last);
    for (int j = first; j <= top; ++j) sum += band[j - first] * input[i - j];
    return sum;
}
}  // namespace

void convolve_banded(int size, const double* band, int first, int last, const double* input, double* output) {
    const int top = std::min(last, size - 1);
    if (size <= 0) return;
    if (first > top) {
        std::fill(output, output + size, 0.0);
        return;
    }
    std::fill(output, output + first, 0.0);
    // Below `top` the band is cut short by j <= i; from `top` on every term is present.
    for (int i = first; i < top; ++i) output[i] = partial_sum(i, band, first, last, input);
    const int W = top - first + 1;
    int i = has_avx2_and_fma() ? full_band_avx2(top, size, band, first, W, input, output)
                               : full_band_generic(top, size, band, first, W, input, output);
    for (; i < size; ++i) output[i] = partial_sum(i, band, first, last, input);
}
