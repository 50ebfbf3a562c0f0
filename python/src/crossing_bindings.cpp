// The boundary-crossing engines through the quiet API of <bandcore/boundary_crossing.hpp>, each
// call interruptible by Ctrl-C.

#include <string>
#include <vector>

#include <bandcore/boundary_crossing.hpp>

#include "bindings.hpp"

namespace bandcore_python {

namespace {
// Names match exactly and in lower case only, so "N2" throws. pybind11 turns std::invalid_argument
// into a Python ValueError.
bandcore::OneSidedMethod one_sided_method(const std::string& name) {
    if (name == "polynomial") return bandcore::OneSidedMethod::polynomial;
    if (name == "n2") return bandcore::OneSidedMethod::n2;
    if (name == "n2logn") return bandcore::OneSidedMethod::n2logn;
    throw std::invalid_argument("one-sided method '" + name + "' is not one of polynomial, n2, n2logn");
}
}  // namespace

void bind_crossing(py::module_& m) {
    m.def(
        "ecdf_band_probability",
        [](const py::object& sample_size, const DoubleArray& g, const DoubleArray& h) {
            // n arrives as a plain Python object so that int_argument can reject bools, floats and
            // out-of-range values with a message naming the parameter.
            const int n = int_argument(sample_size, "n");
            // Copied while the GIL is still held: interruptible releases it, and its body may then
            // touch only C++ data.
            const std::vector<double> g_steps = to_vector(g), h_steps = to_vector(h);
            const bandcore::BandProbability p =
                interruptible([&] { return bandcore::ecdf_band_probability(n, g_steps, h_steps); });
            return py::make_tuple(p.noncrossing, p.crossing, p.boundaries_cross);
        },
        py::arg("n"), py::arg("g_steps"), py::arg("h_steps"),
        "(noncrossing, crossing, boundaries_cross) for the empirical CDF of n uniforms.");
    m.def(
        "poisson_band_probability",
        [](double intensity, const DoubleArray& g, const DoubleArray& h) {
            const std::vector<double> g_steps = to_vector(g), h_steps = to_vector(h);
            const bandcore::PoissonBandProbability p =
                interruptible([&] { return bandcore::poisson_band_probability(intensity, g_steps, h_steps); });
            // Given no base object, the array constructor copies the data, so the result does not
            // depend on the local p.
            py::array_t<double> by_count(static_cast<py::ssize_t>(p.by_count.size()), p.by_count.data());
            return py::make_tuple(by_count, p.noncrossing, p.crossing, p.boundaries_cross);
        },
        py::arg("intensity"), py::arg("g_steps"), py::arg("h_steps"),
        "(by_count, noncrossing, crossing, boundaries_cross) for a Poisson process on [0, 1].");
    m.def(
        "ecdf_one_sided_noncrossing",
        [](const py::object& sample_size, const DoubleArray& steps, bool lower, const py::object& method) {
            const int n = int_argument(sample_size, "n");
            const std::vector<double> s = to_vector(steps);
            // Resolved before the computation starts: a method that is not a str is a TypeError,
            // an unknown name a ValueError.
            const bandcore::OneSidedMethod chosen = one_sided_method(text_argument(method, "method"));
            // The body yields a plain double, which pybind11 makes a Python float once
            // interruptible has taken the GIL back.
            return interruptible([&] { return bandcore::ecdf_one_sided_noncrossing(n, s, lower, chosen); });
        },
        py::arg("n"), py::arg("steps"), py::arg("lower"), py::arg("method"),
        "P(g < n F_n) for lower steps (lower=True) or P(n F_n < h) for upper steps.");
}

}  // namespace bandcore_python
