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
#include <vector>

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
// Call it with the GIL released: body must not touch Python objects.
template <class Body>
void parallel_for(std::size_t count, int workers, const Body& body) {
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), count));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr first_error;
    std::mutex error_mutex;
    const auto run = [&]() {
        for (;;) {
            if (failed.load(std::memory_order_relaxed)) return;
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
        // A thread the system cannot start (its stack is memory too) leaves the work to the
        // threads already running.
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
    for (std::thread& thread : pool) thread.join();
    if (first_error) std::rethrow_exception(first_error);
}

}  // namespace bandcore_python

#endif
