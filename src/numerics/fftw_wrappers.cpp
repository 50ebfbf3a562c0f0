/*
 * Runs one-dimensional real FFTs in both directions through FFTW, each executor owning a plan tied
 * to its own two buffers. Callers fill the input, call execute(), then read output_buffer. Plans
 * are made and destroyed under one process-wide mutex, while execution takes no lock.
 */
#include "numerics/fftw_wrappers.hpp"

#include <cassert>
#include <iostream>
#include <new>

namespace bandcore::detail {

namespace {
// std::complex<double> and fftw_complex share their layout (real part first).
fftw_complex* as_fftw(std::complex<double>* values) { return reinterpret_cast<fftw_complex*>(values); }

// A throw here leaves the executor's constructor, so its destructor never sees a null plan;
// unwinding frees the buffers and releases the planner lock.
fftw_plan checked(fftw_plan plan) {
    if (plan == nullptr) throw std::bad_alloc();
    return plan;
}

fftw_plan planned_r2c(int L, double* in, std::complex<double>* out) {
    const std::lock_guard<std::mutex> guard(fftw_planner_lock());
    return checked(fftw_plan_dft_r2c_1d(L, in, as_fftw(out), FFTW_ESTIMATE));
}

fftw_plan planned_c2r(int L, std::complex<double>* in, double* out) {
    const std::lock_guard<std::mutex> guard(fftw_planner_lock());
    return checked(fftw_plan_dft_c2r_1d(L, as_fftw(in), out, FFTW_ESTIMATE));
}

void destroyed(fftw_plan plan) {
    const std::lock_guard<std::mutex> guard(fftw_planner_lock());
    fftw_destroy_plan(plan);
}
}  // namespace

// The function-local static is built on first use, thread-safely, so even executors constructed
// during static initialisation find it ready. It is not recursive: a caller holding it must not
// construct or destroy an executor.
std::mutex& fftw_planner_lock() {
    static std::mutex lock;
    return lock;
}

// The plan stores the buffers' addresses, so it must stay declared after them. A real input's
// spectrum is conjugate-symmetric, hence L / 2 + 1 outputs: 65 for L = 128.
FFTW_R2C_1D_Executor::FFTW_R2C_1D_Executor(int L)
    : input_size(L),
      input_buffer(L),
      output_size(L / 2 + 1),
      output_buffer(L / 2 + 1),
      plan(planned_r2c(L, input_buffer.get(), output_buffer.get())) {}

FFTW_R2C_1D_Executor::~FFTW_R2C_1D_Executor() { destroyed(plan); }

void FFTW_R2C_1D_Executor::set_input_zeropadded(const double* data, int size) {
    if (size > input_size) std::cerr << "size: " << size << "input_size: " << input_size << "\n";
    assert(size <= input_size);
    for (int i = 0; i < size; ++i) input_buffer[i] = data[i];
    for (int i = size; i < input_size; ++i) input_buffer[i] = 0;
}

// Needs no lock, but two threads must not share one executor, since both would use the same
// buffers.
void FFTW_R2C_1D_Executor::execute() { fftw_execute(plan); }

FFTW_C2R_1D_Executor::FFTW_C2R_1D_Executor(int L)
    : input_size(L / 2 + 1),
      input_buffer(L / 2 + 1),
      output_size(L),
      output_buffer(L),
      plan(planned_c2r(L, input_buffer.get(), output_buffer.get())) {}

FFTW_C2R_1D_Executor::~FFTW_C2R_1D_Executor() { destroyed(plan); }

void FFTW_C2R_1D_Executor::set_input_zeropadded(const std::complex<double>* data, int size) {
    assert(size == input_size);
    for (int i = 0; i < size; ++i) input_buffer[i] = data[i];
    for (int i = size; i < input_size; ++i) input_buffer[i] = 0;
}

// FFTW's complex-to-real transform may overwrite its input, so refill input_buffer before every
// call.
void FFTW_C2R_1D_Executor::execute() { fftw_execute(plan); }

}  // namespace bandcore::detail
