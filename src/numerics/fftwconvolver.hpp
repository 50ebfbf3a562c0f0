#ifndef BANDCORE_FFTWCONVOLVER_HPP
#define BANDCORE_FFTWCONVOLVER_HPP

#include <complex>
#include <memory>
#include <vector>

#include "numerics/aligned_array.hpp"
#include "numerics/fftw_wrappers.hpp"

namespace bandcore::detail {

// Same-size linear convolution: output[i] = sum_{j=0..i} a[j] * b[i-j], i = 0 .. size-1.
// Short inputs (size <= 79) are summed directly; longer ones go through real FFTs zero-padded
// to the smallest multiple of 128 that holds the full linear convolution (>= 2 size), with
// one cached plan pair per padded length for the convolver's whole life.
class FFTWConvolver {
public:
    // Accepts sizes up to N + 127.
    explicit FFTWConvolver(int N);
    ~FFTWConvolver();

    FFTWConvolver(const FFTWConvolver&) = delete;
    FFTWConvolver& operator=(const FFTWConvolver&) = delete;

    // output must not overlap the inputs.
    void convolve_same_size(int input_buffers_size, const double* input_a, const double* input_b, double* output);

    // Number of plan pairs made so far (one per distinct padded length used).
    int executor_pairs_created() const;

private:
    std::vector<std::unique_ptr<FFTW_R2C_1D_Executor>> r2c_executors;
    std::vector<std::unique_ptr<FFTW_C2R_1D_Executor>> c2r_executors;
    AlignedArray<std::complex<double>> spectrum_buffer;
    int maximum_input_size;
};

// The direct sum for any size (nothing is written when size <= 0).
void convolve_same_size_naive(int size, const double* input_a, const double* input_b, double* output);

// out[i] = (scale * a[i]) * b[i].
void elementwise_complex_product(int size, const std::complex<double>* a, const std::complex<double>* b,
                                 std::complex<double>* out, double scale);

}  // namespace bandcore::detail

#endif
