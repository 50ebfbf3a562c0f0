/*
 * Convolves two equal-length real arrays and keeps the first size terms, by direct summation for
 * short inputs and by multiplying spectra for longer ones. The size picks a slot shared by the two
 * executor vectors, whose plan pair is made on first use and kept. FFT calls overwrite the one
 * spectrum buffer and the executors' own buffers, so concurrent calls need separate convolvers.
 */
#include "numerics/fftwconvolver.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace bandcore::detail {

namespace {
constexpr int largest_direct_size = 79;

// Slot i stands for padded length 128 (i + 1), so the slot is 2 size / 128 rounded up, less one:
// size 64 gives slot 0 and length 128, size 65 gives slot 1 and length 256.
int executor_index_for(int size) { return (2 * size + 127) / 128 - 1; }
int padded_length_for(int size) { return 128 * (executor_index_for(size) + 1); }

// Room for the spectrum of every size the convolver admits (up to N + 127). For N >= 64 the
// classic 2N + 127 suffices; below that the padded length of N + 127 decides.
std::size_t spectrum_capacity(int N) {
    // N = 10 admits size 137, padded to 384, whose half spectrum has 193 entries, more than 2N +
    // 127 = 147.
    const int largest_half_spectrum = padded_length_for(N + 127) / 2 + 1;
    return static_cast<std::size_t>(std::max(2 * N + 127, largest_half_spectrum));
}
}  // namespace

void convolve_same_size_naive(int size, const double* input_a, const double* input_b, double* output) {
    for (int i = 0; i < size; ++i) {
        // Four independent partial sums let the compiler keep several multiply-adds in flight.
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        int j = 0;
        // For i = 5 this loop takes j = 0 .. 3 and the one after it takes j = 4 and 5.
        for (; j + 3 <= i; j += 4) {
            s0 += input_a[j] * input_b[i - j];
            s1 += input_a[j + 1] * input_b[i - j - 1];
            s2 += input_a[j + 2] * input_b[i - j - 2];
            s3 += input_a[j + 3] * input_b[i - j - 3];
        }
        for (; j <= i; ++j) s0 += input_a[j] * input_b[i - j];
        output[i] = (s0 + s1) + (s2 + s3);
    }
}

void elementwise_complex_product(int size, const std::complex<double>* a, const std::complex<double>* b,
                                 std::complex<double>* out, double scale) {
    for (int i = 0; i < size; ++i) out[i] = (scale * a[i]) * b[i];
}

FFTWConvolver::FFTWConvolver(int N)
    : r2c_executors(static_cast<std::size_t>(N) + 128),
      c2r_executors(static_cast<std::size_t>(N) + 128),
      spectrum_buffer(spectrum_capacity(N)),
      maximum_input_size(N + 127) {}

FFTWConvolver::~FFTWConvolver() {
    for (std::size_t i = 0; i < r2c_executors.size(); ++i) {
        r2c_executors[i].reset();
        c2r_executors[i].reset();
    }
}

// Counting one vector is enough, as the two executors of a slot are made together.
int FFTWConvolver::executor_pairs_created() const {
    return static_cast<int>(std::count_if(r2c_executors.begin(), r2c_executors.end(),
                                          [](const auto& executor) { return executor != nullptr; }));
}

void FFTWConvolver::convolve_same_size(int input_buffers_size, const double* input_a, const double* input_b,
                                       double* output) {
    assert(input_buffers_size <= maximum_input_size);
    const int size = input_buffers_size;
    if (size <= largest_direct_size) {
        convolve_same_size_naive(size, input_a, input_b, output);
        return;
    }

    const int executor_index = executor_index_for(size);
    const int padded_length = padded_length_for(size);
    if (r2c_executors[executor_index] == nullptr) {
        assert(c2r_executors[executor_index] == NULL);
        r2c_executors[executor_index] = std::make_unique<FFTW_R2C_1D_Executor>(padded_length);
        c2r_executors[executor_index] = std::make_unique<FFTW_C2R_1D_Executor>(padded_length);
    }
    FFTW_R2C_1D_Executor& fft = *r2c_executors[executor_index];
    FFTW_C2R_1D_Executor& ifft = *c2r_executors[executor_index];
    assert(fft.input_size >= padded_length);
    assert(ifft.input_size >= padded_length / 2 + 1);

    // One forward executor serves both operands: the first spectrum is set aside.
    fft.set_input_zeropadded(input_a, size);
    fft.execute();
    std::copy(fft.output_buffer.get(), fft.output_buffer.get() + fft.output_size, spectrum_buffer.get());

    fft.set_input_zeropadded(input_b, size);
    fft.execute();

    assert(fft.output_size == ifft.input_size);
    // A forward and an inverse transform without normalisation multiply the data by padded_length,
    // so its reciprocal is applied once, here.
    elementwise_complex_product(fft.output_size, spectrum_buffer.get(), fft.output_buffer.get(),
                                ifft.input_buffer.get(), 1.0 / static_cast<double>(padded_length));

    ifft.execute();
    assert(ifft.output_size == padded_length);
    // The padding leaves room for all 2 size - 1 terms, so none wraps round onto the first size
    // samples copied here; the later ones are dropped.
    std::copy(ifft.output_buffer.get(), ifft.output_buffer.get() + size, output);
}

}  // namespace bandcore::detail
