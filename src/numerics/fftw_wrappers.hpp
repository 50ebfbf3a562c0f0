#ifndef BANDCORE_FFTW_WRAPPERS_HPP
#define BANDCORE_FFTW_WRAPPERS_HPP

#include <complex>
#include <mutex>

#include <fftw3.h>

#include "numerics/aligned_array.hpp"

namespace bandcore::detail {

// FFTW's planner is not thread-safe: only the execution of a plan is (FFTW manual, "Thread
// safety"). Every plan of the library is made and destroyed under this one lock, whichever
// unit makes it, so that two threads never plan at once.
std::mutex& fftw_planner_lock();

// One real-to-complex FFTW plan of length L with its own aligned buffers.
// The transform is unnormalised.
class FFTW_R2C_1D_Executor {
public:
    explicit FFTW_R2C_1D_Executor(int L);
    ~FFTW_R2C_1D_Executor();

    FFTW_R2C_1D_Executor(const FFTW_R2C_1D_Executor&) = delete;
    FFTW_R2C_1D_Executor& operator=(const FFTW_R2C_1D_Executor&) = delete;

    // Copies size doubles into the input and zeroes the rest; size <= input_size.
    void set_input_zeropadded(const double* data, int size);
    void execute();

    const int input_size;
    AlignedArray<double> input_buffer;
    const int output_size;
    AlignedArray<std::complex<double>> output_buffer;

private:
    fftw_plan plan;
};

// One complex-to-real FFTW plan of length L with its own aligned buffers.
// The transform is unnormalised.
class FFTW_C2R_1D_Executor {
public:
    explicit FFTW_C2R_1D_Executor(int L);
    ~FFTW_C2R_1D_Executor();

    FFTW_C2R_1D_Executor(const FFTW_C2R_1D_Executor&) = delete;
    FFTW_C2R_1D_Executor& operator=(const FFTW_C2R_1D_Executor&) = delete;

    // Copies exactly input_size complex values into the input.
    void set_input_zeropadded(const std::complex<double>* data, int size);
    void execute();

    const int input_size;
    AlignedArray<std::complex<double>> input_buffer;
    const int output_size;
    AlignedArray<double> output_buffer;

private:
    fftw_plan plan;
};

}  // namespace bandcore::detail

#endif
