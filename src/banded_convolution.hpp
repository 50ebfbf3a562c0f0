#ifndef BANDCORE_BANDED_CONVOLUTION_HPP
#define BANDCORE_BANDED_CONVOLUTION_HPP

// Same-size convolution with a kernel that is non-zero only on first .. last:
//   output[i] = sum_{j = first}^{min(i, last)} band[j - first] * input[i - j],  i = 0 .. size-1,
// so output[i] = 0 for i < first. A direct sum in O(size * (last - first + 1)), vectorised
// (with AVX2 and FMA where the processor has them). output must not overlap input.
void convolve_banded(int size, const double* band, int first, int last, const double* input, double* output);

#endif
