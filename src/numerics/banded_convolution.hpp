#ifndef BANDCORE_BANDED_CONVOLUTION_HPP
#define BANDCORE_BANDED_CONVOLUTION_HPP

namespace bandcore::detail {

// A convolution kernel that is non-zero only on the indices first .. last, held as a
// double-double pair: kernel[j] = high[j - first] + low[j - low_first], where the low parts
// (the rounding error of the high parts) are kept only on low_first .. low_last, the terms
// large enough for their rounding to matter (low_last < low_first: none).
//
// main_first .. main_last is the range of the large terms (at least about 1e-9 of the
// largest). The sum takes the low parts first, then the small terms outside the main range,
// then the main range: terms below half an ulp of a running sum would otherwise be rounded
// away one by one, always downwards, a bias of the order of the PMF's tail (1e-16) at every
// step that 2n steps would turn into 1e-11.
struct KernelBand {
    const double* high;
    int first;
    int last;
    const double* low;
    int low_first;
    int low_last;
    int main_first;
    int main_last;
};

// Same-size convolution with a banded kernel:
//   output[i] = sum_{j = first}^{min(i, last)} kernel[j] * input[i - j],  i = 0 .. size-1,
// so output[i] = 0 for i < first. A direct sum in O(size * (last - first + 1)), vectorised
// (with AVX2 and FMA where the processor has them); the high and low products of a term go
// into one accumulator, so the low parts correct the kernel's rounding instead of repeating
// it at every step. output must not overlap input.
void convolve_banded(int size, const KernelBand& band, const double* input, double* output);

// The same sums for input vectors padded on both sides, so that every output takes the vector
// kernel (convolve_banded sums the first `last` outputs, where the band is cut short, and the
// last few one by one):
//   input[-band.last .. -1] must hold 0 (they stand for the counts below the vector),
//   input[size .. size + banded_padding - 1] must be readable,
//   output[size .. size + banded_padding - 1] may be overwritten with values to be discarded.
// Returns the end of what was written (at most size + banded_padding). The outputs 0 .. size-1
// are those of convolve_banded up to the order of the summation; every output is summed in
// the same order wherever it lies in the vector, so a call on a stretch of outputs that starts
// at a multiple of banded_block_multiple (every vector kernel's block divides it) and ends at
// one, or at the vector's end, writes what the whole call writes there.
constexpr int banded_padding = 64;
constexpr int banded_block_multiple = 336;  // 7 x 48, 12 x 28, 42 x 8
int convolve_banded_padded(int size, const KernelBand& band, const double* input, double* output);

// The mass the same banded sum moves past the vector's end, each landing count with a weight:
//   sum_{u=0}^{landing-1} weights[u] * sum_{j=first}^{last} high[j - first] * input[size + u - j],
// over the inputs 0 .. size-1 only (high parts: these are the terms of a crossing probability,
// summed to about an ulp each). All terms are non-negative for non-negative inputs.
double weighted_overflow(int size, const KernelBand& band, const double* input, const double* weights, int landing);

}  // namespace bandcore::detail

#endif
