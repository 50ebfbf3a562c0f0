/*
 * Runs fixed-length one-dimensional real FFTs in both directions, each executor tying an FFTW plan
 * to the two buffers it owns. A caller fills the input buffer, calls execute(), then reads the
 * output buffer; the plan holds the buffers' addresses, so repeated runs reuse the same memory.
 */
#include "numerics/fftw_wrappers.hpp"

#include <cassert>
#include <iostream>
#include <new>

namespace bandcore::detail {

namespace {
// std::complex<double> and fftw_complex share their layout (real part first).
fftw_complex* as_fftw(std::complex<double>* values) { return reinterpret_cast<fftw_complex*>(values); }

// FFTW reports a failed plan as null; throwing here keeps a constructed executor from holding one.
fftw_plan checked(fftw_plan plan) {
    if (plan == nullptr) throw std::bad_alloc();
    return plan;
}
}  // namespace

// The plan is initialised last because it needs the addresses of both buffers.
FFTW_R2C_1D_Executor::FFTW_R2C_1D_Executor(int L)
    : input_size(L),
      input_buffer(L),
      output_size(L / 2 + 1),
      output_buffer(L / 2 + 1),
      plan(checked(fftw_plan_dft_r2c_1d(L, input_buffer.get(), as_fftw(output_buffer.get()), FFTW_ESTIMATE))) {}

FFTW_R2C_1D_Executor::~FFTW_R2C_1D_Executor() { fftw_destroy_plan(plan); }

void FFTW_R2C_1D_Executor::set_input_zeropadded(const double* data, int size) {
    if (size > input_size) std::cerr << "size: " << size << "input_size: " << input_size << "\n";
    assert(size <= input_size);
    for (int i = 0; i < size; ++i) input_buffer[i] = data[i];
    for (int i = size; i < input_size; ++i) input_buffer[i] = 0;
}

void FFTW_R2C_1D_Executor::execute() { fftw_execute(plan); }

FFTW_C2R_1D_Executor::FFTW_C2R_1D_Executor(int L)
    : input_size(L / 2 + 1),
      input_buffer(L / 2 + 1),
      output_size(L),
      output_buffer(L),
      plan(checked(fftw_plan_dft_c2r_1d(L, as_fftw(input_buffer.get()), output_buffer.get(), FFTW_ESTIMATE))) {}

FFTW_C2R_1D_Executor::~FFTW_C2R_1D_Executor() { fftw_destroy_plan(plan); }

void FFTW_C2R_1D_Executor::set_input_zeropadded(const std::complex<double>* data, int size) {
    assert(size == input_size);
    for (int i = 0; i < size; ++i) input_buffer[i] = data[i];
    for (int i = size; i < input_size; ++i) input_buffer[i] = 0;
}

// The complex-to-real transform may overwrite its input, so input_buffer must be filled again
// before another run.
void FFTW_C2R_1D_Executor::execute() { fftw_execute(plan); }

}  // namespace bandcore::detail
