#ifndef BANDCORE_PYTHON_BINDINGS_HPP
#define BANDCORE_PYTHON_BINDINGS_HPP

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/cancel.hpp>
#include <bandcore/ks.hpp>

namespace bandcore_python {

namespace py = pybind11;

void bind_distribution(py::module_& m);
void bind_ks(py::module_& m);
void bind_ks_2samp(py::module_& m);
void bind_crossing(py::module_& m);
void bind_sup(py::module_& m);

// A C-contiguous array of doubles (numpy converts or copies whatever it is given).
using DoubleArray = py::array_t<double, py::array::c_style | py::array::forcecast>;

inline std::vector<double> to_vector(const DoubleArray& values) {
    if (values.ndim() > 1) throw std::invalid_argument("expected a one-dimensional array of numbers");
    const double* data = values.data();
    return std::vector<double>(data, data + values.size());
}

// The rows of a (rows, n) array, one sample each.
inline std::vector<std::vector<double>> to_rows(const DoubleArray& samples) {
    if (samples.ndim() != 2) throw std::invalid_argument("expected a two-dimensional array (one sample per row)");
    const auto rows = static_cast<std::size_t>(samples.shape(0)), n = static_cast<std::size_t>(samples.shape(1));
    const double* data = samples.data();
    std::vector<std::vector<double>> out;
    out.reserve(rows);
    for (std::size_t row = 0; row < rows; ++row) out.emplace_back(data + row * n, data + (row + 1) * n);
    return out;
}

// The name of an argument's Python type, for a message.
inline std::string type_name(const py::handle& value) { return Py_TYPE(value.ptr())->tp_name; }

// A whole number given for an int parameter of the library (a Python int or a numpy integer;
// a float is a TypeError, as for any index, and so is a bool, an int to Python but no count).
// One outside int's range is a ValueError naming the parameter, where pybind11 would report
// "incompatible function arguments" and repeat every argument, arrays included.
inline int int_argument(const py::handle& value, const char* name) {
    if (PyBool_Check(value.ptr())) throw py::type_error(std::string(name) + " must be a whole number, not bool");
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) {
        PyErr_Clear();
        throw py::type_error(std::string(name) + " must be a whole number, not " + type_name(value));
    }
    int overflow = 0;
    const long long whole = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0 || whole < INT_MIN || whole > INT_MAX) {
        throw py::value_error(std::string(name) + " = " + py::str(index).cast<std::string>() +
                              " is out of range (at most " + std::to_string(INT_MAX) + ")");
    }
    return static_cast<int>(whole);
}

// A string argument (an alternative, a statistic, a rule, a family): a Python str; anything
// else is a TypeError naming the parameter, where pybind11 would report "incompatible function
// arguments" over several lines. Which strings it may be is the library's to say.
inline std::string text_argument(const py::handle& value, const char* name) {
    if (!PyUnicode_Check(value.ptr()))
        throw py::type_error(std::string(name) + " must be a string, not " + type_name(value));
    return value.cast<std::string>();
}

inline bandcore::Alternative alternative_argument(const py::handle& value) {
    return bandcore::parse_alternative(text_argument(value, "alternative"));
}

// A real number argument (a Python or numpy number, as float() takes one, but not a string);
// an array or anything else is a TypeError naming the parameter.
inline double number_argument(const py::handle& value, const char* name) {
    if (py::isinstance<py::array>(value) && py::reinterpret_borrow<py::array>(value).ndim() > 0) {
        throw py::type_error(std::string(name) + " must be a number, not an array");
    }
    if (!PyUnicode_Check(value.ptr()) && !PyBytes_Check(value.ptr())) {
        const double number = PyFloat_AsDouble(value.ptr());
        if (!(number == -1.0 && PyErr_Occurred())) return number;
        PyErr_Clear();
    }
    throw py::type_error(std::string(name) + " must be a number, not " + type_name(value));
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
