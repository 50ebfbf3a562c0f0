#ifndef BANDCORE_PYTHON_BINDINGS_HPP
#define BANDCORE_PYTHON_BINDINGS_HPP

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <bandcore/cancel.hpp>

namespace bandcore_python {

namespace py = pybind11;

void bind_distribution(py::module_& m);
void bind_ks(py::module_& m);
void bind_crossing(py::module_& m);

// A C-contiguous array of doubles (numpy converts or copies whatever it is given).
using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

inline std::vector<double> to_vector(const DoubleArray& values) {
    if (values.ndim() > 1) throw std::invalid_argument("expected a one-dimensional array of numbers");
    const double* data = values.data();
    return std::vector<double>(data, data + values.size());
}

// A whole number given for an int parameter of the library (a Python int or a numpy integer;
// a float is a TypeError, as for any index). One outside int's range is a ValueError naming
// the parameter, where pybind11 would report "incompatible function arguments" and repeat
// every argument, arrays included.
inline int int_argument(const py::handle& value, const char* name) {
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    int overflow = 0;
    const long long whole = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0 || whole < INT_MIN || whole > INT_MAX) {
        throw py::value_error(std::string(name) + " = " + py::str(index).cast<std::string>() +
                              " is out of range (at most " + std::to_string(INT_MAX) + ")");
    }
    return static_cast<int>(whole);
}

// Calls body(i) for i = 0 .. count-1 on `workers` threads (the calling one among them), each
// taking the next index as it finishes one, so that unequal costs balance. The first
// exception thrown is rethrown here after every thread has stopped; the others stop early.
// Every thread watches the calling thread's cancellation token (see interruptible): once it is
// set no index starts, and bandcore::Cancelled is thrown here.
// Call it with the GIL released: body must not touch Python objects.
template <class Body>
void parallel_for(std::size_t count, int workers, const Body& body) {
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), count));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr first_error;
    std::mutex error_mutex;
    const bandcore::CancelToken* const token = bandcore::current_cancel_token();
    const auto run = [&]() {
        const bandcore::CancelScope scope(token);
        for (;;) {
            if (failed.load(std::memory_order_relaxed) || (token != nullptr && token->cancelled())) return;
            const std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            try {
                body(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(error_mutex);
                if (!first_error) first_error = std::current_exception();
                failed = true;
                return;
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        // The system may give fewer threads than asked (a limit on memory or on processes):
        // the indices are handed out one at a time, so the threads started do them all.
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
    for (std::thread& thread : pool) thread.join();
    if (first_error) std::rethrow_exception(first_error);
    bandcore::throw_if_cancelled();  // indices were skipped
}

// Whether this is the thread of Python's main interpreter that runs the signal handlers.
inline bool on_signal_thread() {
    static const unsigned long main_thread =
        py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
    return PyThread_get_thread_ident() == main_thread;
}

// Runs body() (the library's work: no Python objects) with the GIL released, so that Ctrl-C
// stops it. Python runs signal handlers only in the main thread, and only when that thread
// asks: on it, body runs under bandcore::run_watched, whose watcher takes the GIL every
// interrupt_check_interval and calls PyErr_CheckSignals. When a handler raises (KeyboardInterrupt
// for Ctrl-C, or whatever a handler of the user's raises), the computation stops and the
// handler's exception is raised here. On any other thread no handler can run, and body runs on
// it directly. Call with the GIL held.
template <class Body>
auto interruptible(const Body& body) -> decltype(body()) {
    if (!on_signal_thread()) {
        const py::gil_scoped_release release;
        return body();
    }
    bool raised = false;
    try {
        const py::gil_scoped_release release;
        return bandcore::run_watched(body, [&] {
            const py::gil_scoped_acquire acquire;
            raised = PyErr_CheckSignals() != 0;
            return raised;
        });
    } catch (const bandcore::Cancelled&) {
        // The handler's exception is still the thread's error indicator (the GIL is held again).
        if (raised) throw py::error_already_set();
        throw;
    }
}

}  // namespace bandcore_python

#endif
