

#include "numerics/banded_convolution.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace bandcore::detail {

namespace {
// Four doubles in registers and local arrays (naturally aligned), and the same with an
// alignment of 8 for the loads and stores from and to the vectors, which makes them
// unaligned-safe. Locals of the under-aligned type are not safe: clang 14 with
// AddressSanitizer placed such an array 16-byte aligned and stored to it with an aligned
// 32-byte move (a crash found by the fuzzer).
typedef double Vec4 __attribute__((vector_size(32)));
typedef double UnalignedVec4 __attribute__((vector_size(32), aligned(8)));

// Adds coefficient[t] * in[base - t] for t = t_begin .. t_end-1 to 4 x Accumulators
// consecutive outputs, the terms of larger t (the smaller Poisson terms, for a band that
// starts at its mode) first. The input vector that term t - 4 needs for accumulator a is the
// one term t needed for accumulator a + 1, so the terms are taken in four interleaved
// sequences t = top_s, top_s - 4, ... that slide a window of Accumulators vectors up the
// input: one load per Accumulators multiply-adds instead of one per multiply-add.
template <int Accumulators>
__attribute__((always_inline)) inline void accumulate_terms(Vec4 (&acc)[Accumulators], const double* coefficient,
                                                            int t_begin, int t_end, const double* base) {
    for (int s = 0; s < 4 && t_end - 1 - s >= t_begin; ++s) {
        int t = t_end - 1 - s;
        Vec4 window[Accumulators];
        for (int a = 0; a < Accumulators; ++a)
            window[a] = *reinterpret_cast<const UnalignedVec4*>(base - t + static_cast<std::ptrdiff_t>(4 * a));
        for (;;) {
            const double c = coefficient[t];
            for (int a = 0; a < Accumulators; ++a) acc[a] += c * window[a];
            t -= 4;
            if (t < t_begin) break;
            for (int a = 0; a + 1 < Accumulators; ++a) window[a] = window[a + 1];
            window[Accumulators - 1] =
                *reinterpret_cast<const UnalignedVec4*>(base - t + static_cast<std::ptrdiff_t>(4 * (Accumulators - 1)));
        }
    }
}

// Outputs i = begin .. end-1 in blocks of 4 x Accumulators, each with every term of the band
// up to `top` (that is, i >= top). Returns the first output not written.
template <int Accumulators>
__attribute__((always_inline)) inline int full_band_blocks(int begin, int end, const KernelBand& band, int top,
                                                           const double* input, double* output) {
    constexpr int block = 4 * Accumulators;
    // Term ranges relative to `first`, in the order of the sum: small terms, then the main ones.
    const int count = top - band.first + 1;
    const int main_begin = std::clamp(band.main_first - band.first, 0, count);
    const int main_end = std::clamp(band.main_last - band.first + 1, main_begin, count);
    const int low_count = std::min(band.low_last, top) - band.low_first + 1;
    int i = begin;
    for (; i + block <= end; i += block) {
        Vec4 acc[Accumulators] = {};
        const double* base = input + i - band.first;
        if (low_count > 0) accumulate_terms<Accumulators>(acc, band.low, 0, low_count, input + i - band.low_first);
        accumulate_terms<Accumulators>(acc, band.high, main_end, count, base);
        accumulate_terms<Accumulators>(acc, band.high, 0, main_begin, base);
        accumulate_terms<Accumulators>(acc, band.high, main_begin, main_end, base);
        for (int a = 0; a < Accumulators; ++a)
            *reinterpret_cast<UnalignedVec4*>(output + i + static_cast<std::ptrdiff_t>(4 * a)) = acc[a];
    }
    return i;
}

// With AVX2, seven accumulators and the sliding window fill the sixteen registers.
__attribute__((target("avx2,fma"))) int full_band_avx2(int begin, int end, const KernelBand& band, int top,
                                                       const double* input, double* output) {
    return full_band_blocks<7>(begin, end, band, top, input, output);
}

// With AVX-512VL the same 4-wide vectors have 32 registers: twelve accumulators cover the
// multiply-add's latency (4 cycles on 2 pipes: 8 at least) with room for the loop's window.
// Measured with bench/numerics/kernel_rate on the block engine's shapes at n = 10^6: 98% of
// the core's peak on a block's interior, 88% on a strip, against 79% and 73% with AVX2's seven
// accumulators (and 91% / 80% with eight, 94% / 87% with ten). Every output takes its terms in
// the same order whatever the number of accumulators: the same sums to the last bit.
constexpr int avx512vl_accumulators = 12;
__attribute__((target("avx2,fma,avx512f,avx512vl"))) int full_band_avx512vl(int begin, int end, const KernelBand& band,
                                                                            int top, const double* input,
                                                                            double* output) {
    return full_band_blocks<avx512vl_accumulators>(begin, end, band, top, input, output);
}

int full_band_generic(int begin, int end, const KernelBand& band, int top, const double* input, double* output) {
    return full_band_blocks<2>(begin, end, band, top, input, output);
}

// BANDCORE_NO_AVX2 in the environment forces the generic kernel (for tests and comparisons),
// BANDCORE_NO_AVX512 the AVX2 one.
bool has_avx2_and_fma() {
    static const bool supported =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && std::getenv("BANDCORE_NO_AVX2") == nullptr;
    return supported;
}

bool has_avx512vl() {
    static const bool supported = has_avx2_and_fma() && __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512vl") && std::getenv("BANDCORE_NO_AVX512") == nullptr;
    return supported;
}

// The whole blocks of outputs begin .. end-1; returns the first output not written. With
// AVX-512VL the outputs that AVX2's blocks of 28 would cover, in blocks of 336 (a multiple of
// both blocks) and then of 28: the outputs left to the one-by-one sum are those of AVX2, so
// that both processors give the same sums to the last bit.
int full_band(int begin, int end, const KernelBand& band, int top, const double* input, double* output) {
    if (has_avx512vl()) {
        const int avx2_end = begin + (end - begin) / 28 * 28;
        const int wide_end = begin + (end - begin) / banded_block_multiple * banded_block_multiple;
        const int i = full_band_avx512vl(begin, wide_end, band, top, input, output);
        return full_band_avx2(i, avx2_end, band, top, input, output);
    }
    if (has_avx2_and_fma()) return full_band_avx2(begin, end, band, top, input, output);
    return full_band_generic(begin, end, band, top, input, output);
}

// tails[k - k_low] = sum_u weights[u] high[u + k + 1 - first] for the terms inside the band
// and the sources k = k_low .. sources-1 (rounded up to fours: tails has room for them): the
// source k counts below the vector's end reaches landing count u past it through the term
// j = u + k + 1. Four sources at a time, one multiply-add per weight, u ascending for each as
// in a sum per source, on a copy of the band with four zeros on each side: a term outside the
// band is then +0 in the lanes it does not concern, which leaves their sums as they are. The
// short bands of the strips' steps (20 to 40 terms) cost no loop overhead per weight this way.
__attribute__((always_inline)) inline void overflow_tails(const KernelBand& band, const double* weights, int landing,
                                                          int k_low, int sources, double* __restrict tails,
                                                          double* __restrict padded) {
    const int terms = band.last - band.first + 1;
    std::fill(padded, padded + 4, 0.0);
    std::copy(band.high, band.high + terms, padded + 4);
    std::fill(padded + 4 + terms, padded + 8 + terms, 0.0);
    for (int k = k_low; k < sources; k += 4) {
        // The weights whose terms reach one of the sources k .. k+3.
        const int u_begin = std::max(0, band.first - k - 4);
        const int u_end = std::min(landing - 1, band.last - k - 1);
        const double* h = padded + 4 + (k + 1 - band.first);  // h[u + a]: the term of source k + a
        Vec4 sum = {0, 0, 0, 0};
        for (int u = u_begin; u <= u_end; ++u) sum += weights[u] * *reinterpret_cast<const UnalignedVec4*>(h + u);
        *reinterpret_cast<UnalignedVec4*>(tails + (k - k_low)) = sum;
    }
}

__attribute__((target("avx2,fma"))) void overflow_tails_avx2(const KernelBand& band, const double* weights, int landing,
                                                             int k_low, int sources, double* tails, double* padded) {
    overflow_tails(band, weights, landing, k_low, sources, tails, padded);
}

void overflow_tails_generic(const KernelBand& band, const double* weights, int landing, int k_low, int sources,
                            double* tails, double* padded) {
    overflow_tails(band, weights, landing, k_low, sources, tails, padded);
}

// One output in the order of the vector blocks: low parts, small terms, main terms. Only the
// terms whose input lies in support_begin .. support_end (outside it the input is 0) are
// added: the others are +0, which leaves a sum of non-negative terms as it is.
double single_output(int i, const KernelBand& band, const double* input, int support_begin, int support_end) {
    double sum = 0;
    const int j_low = i - support_end, j_high = i - support_begin;
    const int low_top = std::min({i, band.low_last, j_high});
    for (int j = std::max(band.low_first, j_low); j <= low_top; ++j) sum += band.low[j - band.low_first] * input[i - j];
    const int top = std::min({i, band.last, j_high});
    const auto add = [&](int from, int to) {  // j = to down to from
        for (int j = std::min(to, top); j >= std::max(from, j_low); --j)
            sum += band.high[j - band.first] * input[i - j];
    };
    add(band.main_last + 1, band.last);
    add(band.first, std::min(band.main_first - 1, band.last));
    add(std::max(band.main_first, band.first), band.main_last);
    return sum;
}
}  // namespace

void convolve_banded(int size, const KernelBand& band, const double* input, double* output) {
    if (size <= 0) return;
    const int top = std::min(band.last, size - 1);
    if (band.first > top) {
        std::fill(output, output + size, 0.0);
        return;
    }
    std::fill(output, output + band.first, 0.0);
    // The inputs that may differ from 0 (after a jump of a discrete F most of a window is
    // empty, and the one-by-one outputs below would add its zeros).
    int support_begin = 0, support_end = size - 1;
    while (support_end > 0 && input[support_end] == 0) --support_end;
    while (support_begin < support_end && input[support_begin] == 0) ++support_begin;
    // Below `top` the band is cut short by j <= i; from `top` on every term is present.
    for (int i = band.first; i < top; ++i) output[i] = single_output(i, band, input, support_begin, support_end);
    int i = full_band(top, size, band, top, input, output);
    for (; i < size; ++i) output[i] = single_output(i, band, input, support_begin, support_end);
}

int convolve_banded_padded(int size, const KernelBand& band, const double* input, double* output) {
    if (size <= 0) return 0;
    if (band.first > band.last) {
        std::fill(output, output + size, 0.0);
        return size;
    }
    // With the zeros below the vector every output has every term of the band: whole blocks
    // of the vector kernel, the last one running into the padding.
    if (has_avx512vl()) {
        constexpr int block = 4 * avx512vl_accumulators;
        static_assert(block <= banded_padding, "the padding holds the last block");
        const int end = (size + block - 1) / block * block;
        return full_band_avx512vl(0, end, band, band.last, input, output);
    }
    if (has_avx2_and_fma()) {
        constexpr int block = 4 * 7;
        static_assert(block <= banded_padding, "the padding holds the last block");
        const int end = (size + block - 1) / block * block;
        return full_band_avx2(0, end, band, band.last, input, output);
    }
    constexpr int block = 4 * 2;
    const int end = (size + block - 1) / block * block;
    return full_band_generic(0, end, band, band.last, input, output);
}

double weighted_overflow(int size, const KernelBand& band, const double* input, const double* weights, int landing) {
    // The sources within the band's reach of the end: k = 0 .. sources-1 counts below it.
    const double* top = input + size - 1;
    int sources = std::min(band.last, size);
    if (sources <= 0 || landing <= 0) return 0;
    // Only the sources that hold mass: after a jump of a discrete F the window is far wider
    // than its mass (the upper edge rose by the jump, the paths are still near the lower
    // one), and the tails of the empty sources would cost landing x band multiply-adds for
    // nothing. k_low is a multiple of 4, so every product keeps its partial sum below and
    // the result is that of all the sources to the last bit (the skipped products are +0).
    // The end is rounded up likewise where the sum over all would go on by fours.
    const int all_sources = sources;
    while (sources > 0 && top[-(sources - 1)] == 0) --sources;
    if (sources == 0) return 0;
    sources = std::min(all_sources, (sources + 3) / 4 * 4);
    int k_low = 0;
    while (top[-k_low] == 0) ++k_low;
    k_low -= k_low % 4;
    landing = std::min(landing, band.last - k_low);  // farther landing counts only from empty sources
    // A source's share of the weighted mass past the end (tails[k - k_low] for the source k,
    // in fours), and the band with its zeros, on the stack for the short bands of the strips.
    constexpr int stack_size = 256;
    double stack_tails[stack_size], stack_padded[stack_size];
    std::vector<double> heap_tails, heap_padded;
    const int kept = (sources - k_low + 3) / 4 * 4;
    double* tails = stack_tails;
    if (kept > stack_size) {
        heap_tails.resize(static_cast<std::size_t>(kept));
        tails = heap_tails.data();
    }
    const int padded_size = band.last - band.first + 1 + 8;
    double* padded = stack_padded;
    if (padded_size > stack_size) {
        heap_padded.resize(static_cast<std::size_t>(padded_size));
        padded = heap_padded.data();
    }
    if (has_avx2_and_fma()) {
        overflow_tails_avx2(band, weights, landing, k_low, sources, tails, padded);
    } else {
        overflow_tails_generic(band, weights, landing, k_low, sources, tails, padded);
    }
    double total[4] = {0, 0, 0, 0};
    int k = k_low;
    for (; k + 3 < sources; k += 4) {
        for (int a = 0; a < 4; ++a) total[a] += top[-(k + a)] * tails[k + a - k_low];
    }
    for (; k < sources; ++k) total[0] += top[-k] * tails[k - k_low];
    return (total[0] + total[1]) + (total[2] + total[3]);
}

}  // namespace bandcore::detail
