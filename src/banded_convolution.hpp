#ifndef BANDCORE_BANDED_CONVOLUTION_HPP
#define BANDCORE_BANDED_CONVOLUTION_HPP

// A convolution kernel that is non-zero only on the indices first .. last, held as a
// double-double pair: kernel[j] = high[j - first] + low[j - low_first], where the low parts
// (the rounding error of the high parts) are kept only on low_first .. low_last, the terms
// large enough for their rounding to matter (low_last < low_first: none).
struct KernelBand {
    const double* high;
    int first;
    int last;
    const double* low;
    int low_first;
    int low_last;
};

// Same-size convolution with a banded kernel:
//   output[i] = sum_{j = first}^{min(i, last)} kernel[j] * input[i - j],  i = 0 .. size-1,
// so output[i] = 0 for i < first. A direct sum in O(size * (last - first + 1)), vectorised
// (with AVX2 and FMA where the processor has them); the high and low products of a term go
// into one accumulator, so the low parts correct the kernel's rounding instead of repeating
// it at every step. output must not overlap input.
void convolve_banded(int size, const KernelBand& band, const double* input, double* output);

#endif
