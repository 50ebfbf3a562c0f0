// The ell band and the SBC test: the library's result structs as read-only classes, lists of
// numbers as Python lists (the package makes them numpy arrays).

#include <pybind11/stl.h>

#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ell_2samp.hpp>
#include <bandcore/ell_band.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/sbc.hpp>

#include "bindings.hpp"

namespace bandcore_python {

// The result structs get no constructor here, so Python code cannot build one and receives them
// from the functions bound beside them. Reading a vector field copies it into a new list through
// pybind11/stl.h, so a change made to that list does not reach the struct.
void bind_ell(py::module_& m) {
    py::class_<bandcore::EllBand>(m, "EllBand", "The band of pointwise binomial levels with its exact level.")
        .def_readonly("n", &bandcore::EllBand::n)
        .def_readonly("alpha", &bandcore::EllBand::alpha)
        .def_readonly("gamma", &bandcore::EllBand::gamma)
        .def_readonly("coverage", &bandcore::EllBand::coverage)
        .def_readonly("coverage_above", &bandcore::EllBand::coverage_above)
        .def_readonly("points", &bandcore::EllBand::points)
        .def_readonly("lower", &bandcore::EllBand::lower)
        .def_readonly("upper", &bandcore::EllBand::upper)
        .def_readonly("lower_ecdf", &bandcore::EllBand::lower_ecdf)
        .def_readonly("upper_ecdf", &bandcore::EllBand::upper_ecdf)
        .def_readonly("lower_difference", &bandcore::EllBand::lower_difference)
        .def_readonly("upper_difference", &bandcore::EllBand::upper_difference);
    m.def(
        "ell_band_at",
        [](const py::object& n, double alpha, const DoubleArray& points) {
            // n arrives as a bare object so that int_argument, not pybind11's own int conversion,
            // decides what is accepted and can name the argument in its message.
            const int size = int_argument(n, "n");
            std::vector<double> at = to_vector(points);
            // The arguments are converted before this point, so the lambda works on C++ values
            // alone. It captures locals by reference, which holds because this frame waits for the
            // result that it returns.
            return interruptible([&] { return bandcore::ell_band(size, alpha, at); });
        },
        py::arg("n"), py::arg("alpha"), py::arg("points"), "bandcore::ell_band at the given values of F.");
    m.def(
        "ell_band_equally_spaced",
        [](const py::object& n, double alpha, const py::object& K) {
            const int size = int_argument(n, "n"), count = int_argument(K, "K");
            // The type of the third argument picks the overload: an int is a count of equally
            // spaced points, a vector the points themselves, a Distribution the source of its
            // atoms. With K = 3 the points are 1/4, 2/4 and 3/4.
            return interruptible([&] { return bandcore::ell_band(size, alpha, count); });
        },
        py::arg("n"), py::arg("alpha"), py::arg("K"), "bandcore::ell_band at j / (K + 1), j = 1 .. K.");
    m.def(
        "ell_band_atoms",
        [](const py::object& n, double alpha, const bandcore::Distribution& F) {
            const int size = int_argument(n, "n");
            // F is taken by reference, so pybind11 turns None away with a TypeError before this
            // body runs.
            return interruptible([&] { return bandcore::ell_band(size, alpha, F); });
        },
        py::arg("n"), py::arg("alpha"), py::arg("F"), "bandcore::ell_band at a discrete F's atoms.");
    // Registered before ell_qq_band is defined, so that the signature pybind11 writes into that
    // function's docstring shows the Python class name and not the C++ one.
    py::class_<bandcore::EllQqBand>(m, "EllQqBand", "The ell band of a continuous F on the quantile scale.")
        .def_readonly("n", &bandcore::EllQqBand::n)
        .def_readonly("alpha", &bandcore::EllQqBand::alpha)
        .def_readonly("gamma", &bandcore::EllQqBand::gamma)
        .def_readonly("critical", &bandcore::EllQqBand::critical)
        .def_readonly("coverage", &bandcore::EllQqBand::coverage)
        .def_readonly("lower_probability", &bandcore::EllQqBand::lower_probability)
        .def_readonly("upper_probability", &bandcore::EllQqBand::upper_probability)
        .def_readonly("lower", &bandcore::EllQqBand::lower)
        .def_readonly("upper", &bandcore::EllQqBand::upper)
        .def_readonly("theoretical", &bandcore::EllQqBand::theoretical);
    m.def(
        "ell_qq_band",
        [](const py::object& n, double alpha, const bandcore::Distribution& F) {
            const int size = int_argument(n, "n");
            return interruptible([&] { return bandcore::ell_qq_band(size, alpha, F); });
        },
        py::arg("n"), py::arg("alpha"), py::arg("F"), "bandcore::ell_qq_band of a continuous F.");
    m.def(
        "two_sample_test",
        [](const DoubleArray& x, const DoubleArray& y, const std::string& statistic, const std::string& alternative) {
            const std::vector<double> xs = to_vector(x), ys = to_vector(y);
            // The side is parsed here, while the name of the statistic goes on as text for the
            // library to judge. An alternative that parse_alternative refuses stops the call
            // before a test is run.
            const bandcore::Alternative side = bandcore::parse_alternative(alternative);
            // The Python class of the result is registered by bind_ks_2samp. It is looked up when
            // a result is converted, so the two bind functions may run in either order, but both
            // must have run before the first call.
            return interruptible([&] { return bandcore::two_sample_test(xs, ys, statistic, side); });
        },
        py::arg("x"), py::arg("y"), py::arg("statistic"), py::arg("alternative") = "two-sided",
        "bandcore::two_sample_test: the two-sample test by 'ks' or 'ell', a Ks2SampResult.");
    // underflow goes through a lambda that builds a vector<bool> by value, so Python reads a fresh
    // list of True and False. The other fields are read straight from the struct.
    py::class_<bandcore::SbcResult>(m, "SbcResult", "Simulation-based calibration by the ell test.")
        .def_readonly("max_rank", &bandcore::SbcResult::max_rank)
        .def_readonly("simulations", &bandcore::SbcResult::simulations)
        .def_readonly("statistics", &bandcore::SbcResult::statistics)
        .def_readonly("pvalues", &bandcore::SbcResult::pvalues)
        .def_property_readonly("underflow", [](const bandcore::SbcResult& r) { return std::vector<bool>(r.underflow); })
        .def_readonly("counts", &bandcore::SbcResult::counts)
        .def_readonly("band", &bandcore::SbcResult::band);
    m.def(
        "sbc_test_rows",
        [](const DoubleArray& ranks, const py::object& max_rank, double alpha, const py::object& workers) {
            const std::vector<std::vector<double>> rows = to_rows(ranks);
            // Both numbers are checked under their Python names, max_rank first. Neither workers
            // nor alpha has a default below, so the caller has to choose them.
            const int L = int_argument(max_rank, "max_rank"), threads = int_argument(workers, "workers");
            return interruptible([&] { return bandcore::sbc_test(rows, L, alpha, threads); });
        },
        py::arg("ranks"), py::arg("max_rank"), py::arg("alpha"), py::arg("workers"),
        "bandcore::sbc_test of one parameter's ranks per row.");
}

}  // namespace bandcore_python
