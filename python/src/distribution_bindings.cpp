// bandcore.Distribution: the C++ value type, immutable and shareable between threads.

#include <pybind11/stl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/families.hpp>
#include <bandcore/function_distribution.hpp>
#include <bandcore/missing_values.hpp>

#include "bindings.hpp"

namespace bandcore_python {

using bandcore::Distribution;

namespace {
// The jumps as an array of rows (location, F(location-), F(location)).
py::array_t<double> jumps_array(const Distribution& F) {
    // Only a reference into F; the loop below copies each jump, so the returned array stays valid
    // after F is gone.
    const std::vector<Distribution::Jump>& jumps = F.jumps();
    // An F without jumps gives shape (0, 3), not an empty one-dimensional array, so callers can
    // still select columns.
    py::array_t<double> out({static_cast<py::ssize_t>(jumps.size()), static_cast<py::ssize_t>(3)});
    // The number of dimensions is checked once here and the element writes are then unchecked, so
    // the loop must stay within the shape allocated above.
    auto view = out.mutable_unchecked<2>();
    for (std::size_t i = 0; i < jumps.size(); ++i) {
        const auto row = static_cast<py::ssize_t>(i);
        view(row, 0) = jumps[i].location;
        // bottom is the left limit and top the value at the jump, so column 2 minus column 1 is
        // the atom's probability: a row (2, 0.3, 0.5) is an atom of probability 0.2 at 2.
        view(row, 1) = jumps[i].bottom;
        view(row, 2) = jumps[i].top;
    }
    return out;
}

// F(x), F(x-), 1 - F(x) or 1 - F(x-) (the member `value`) elementwise, in the shape of x.
py::array_t<double> evaluate(const Distribution& F, const DoubleArray& x, double (Distribution::*value)(double) const) {
    // Taking over the whole shape keeps a scalar zero-dimensional (size 1, one evaluation) and an
    // empty array empty (the loop does not run).
    py::array_t<double> out(std::vector<py::ssize_t>(x.shape(), x.shape() + x.ndim()));
    const double* in = x.data();
    double* values = out.mutable_data();
    // One flat index serves both arrays whatever their number of dimensions, because DoubleArray
    // forces C order on x and out is allocated in C order too. Dropping c_style from DoubleArray
    // would mix up the elements of a transposed input.
    for (py::ssize_t i = 0; i < x.size(); ++i) values[i] = (F.*value)(in[i]);
    return out;
}

// Only the length of each row is checked here; the values go on to Distribution::piecewise_linear
// in the order given. A row (2, 0.3, 0.5) becomes a jump at 2 from 0.3 up to 0.5.
std::vector<Distribution::Jump> jumps_from_rows(const std::vector<std::vector<double>>& rows) {
    std::vector<Distribution::Jump> jumps;
    for (const std::vector<double>& row : rows) {
        if (row.size() != 3) throw std::invalid_argument("a jump is (location, F(location-), F(location))");
        jumps.push_back({row[0], row[1], row[2]});
    }
    return jumps;
}

// The library refuses more atoms than a distribution lists; refused here as well, before the
// arrays are copied for it (10^8 atoms would take 1.6 GB for the copies alone).
void check_atom_count(const DoubleArray& atoms, const char* what) {
    // The limit itself is accepted; one atom more is refused. The cast keeps the comparison
    // signed, as NumPy sizes are. The message spells the limit out as 10^7, so a change of
    // max_support_points has to be carried into that text.
    if (atoms.size() > static_cast<py::ssize_t>(bandcore::max_support_points)) {
        throw std::invalid_argument(std::string(what) + ": " + std::to_string(atoms.size()) +
                                    " atoms, more than the 10^7 a distribution may list");
    }
}

// The counterpart of jumps_from_rows for the continuous parts: two numbers a row, since F has a
// single value at such a point. No rows give an empty list.
std::vector<std::pair<double, double>> points_from_rows(const std::vector<std::vector<double>>& rows) {
    std::vector<std::pair<double, double>> points;
    for (const std::vector<double>& row : rows) {
        if (row.size() != 2) throw std::invalid_argument("a point is (x, F(x))");
        points.emplace_back(row[0], row[1]);
    }
    return points;
}
}  // namespace

// The functions that return a Distribution are registered before the class itself. That works
// because pybind11 looks the type up when it converts a result, not at registration; a default
// argument holding a Distribution would need the class to be registered first. None of the calls
// here goes through interruptible, so they all run with the GIL held.
void bind_distribution(py::module_& m) {
    // Exported so that Python code can use the library's own constants instead of repeating their
    // values.
    m.attr("max_support_points") = bandcore::max_support_points;
    m.attr("unbounded_support") = bandcore::unbounded_support;
    // The forms from the library's registry; pybind11 keeps a pointer to the text.
    static const std::string parse_doc = "F from NAME:PARAMETERS, one of\n" + bandcore::families_help(2);
    m.def(
        "integer_support",
        [](long lowest, long highest, double start, const py::function& cdf, const py::function& upper_tail,
           const std::string& what, const py::object& reach) {
            // With the GIL held: the callbacks are Python's (a few hundred calls).
            const auto F = [&](long k) { return cdf(k).cast<double>(); };
            // The upper tail is a callback of its own because 1 - cdf(k) loses it: with 1e-20 left
            // above k, cdf(k) rounds to 1 in double precision and the difference is 0, while
            // upper_tail(k) can still return 1e-20.
            const auto above = [&](long k) { return upper_tail(k).cast<double>(); };
            // Without a reach the shorter call leaves that argument to the library's default.
            // Otherwise items 0 and 1 are read by index, so a tuple or a list serves equally; a
            // missing item surfaces as Python's own IndexError.
            const bandcore::IntegerSupport range =
                reach.is_none()
                    ? bandcore::integer_support(lowest, highest, start, F, above, what)
                    : bandcore::integer_support(lowest, highest, start, F, above, what,
                                                {reach[py::int_(0)].cast<long>(), reach[py::int_(1)].cast<long>()});
            return py::make_tuple(range.first, range.last);
        },
        py::arg("lowest"), py::arg("highest"), py::arg("start"), py::arg("cdf"), py::arg("upper_tail"), py::arg("what"),
        py::arg("reach") = py::none(),
        "(first, last): the whole numbers a law on lowest .. highest (unbounded_support: no end) must list,\n"
        "searched from start with cdf(k) = P(X <= k) and upper_tail(k) = P(X > k), as the library lists its own;\n"
        "reach = (low, high) widens it to take in those numbers (a sample's smallest and largest).");
    m.def(
        "tabulated_whole_number_law",
        [](long lowest, long highest, double start, const py::function& cdf, const py::function& upper_tail,
           const std::string& what) {
            // With the GIL held: the callbacks are Python's, called on arrays of whole numbers.
            const auto on_arrays = [](const py::function& f) -> bandcore::DistributionFunction {
                // Captures the caller's py::function by reference, not the Python object by a new
                // reference count. The DistributionFunction is therefore valid only while this
                // binding call runs and must not be stored beyond it.
                return [&f](const std::vector<double>& points) {
                    // The points are copied into a fresh NumPy array for the callback, and
                    // whatever it returns is converted to doubles in C order, so a list or an
                    // integer array is accepted as well.
                    const DoubleArray values = py::cast<DoubleArray>(
                        f(py::array_t<double>(static_cast<py::ssize_t>(points.size()), points.data())));
                    // Takes as many values as the callback returned, flattened row by row if they
                    // have several dimensions. The copy is needed because the array is released
                    // when the lambda returns.
                    return std::vector<double>(values.data(), values.data() + values.size());
                };
            };
            // Each callback gets a wrapper of its own, so the two tails are evaluated
            // independently and neither is derived from the other.
            return bandcore::tabulated_whole_number_law(lowest, highest, start, on_arrays(cdf), on_arrays(upper_tail),
                                                        what);
        },
        py::arg("lowest"), py::arg("highest"), py::arg("start"), py::arg("cdf"), py::arg("upper_tail"), py::arg("what"),
        "The law on the whole numbers lowest .. highest (unbounded_support: no end) with cdf(k) = P(X <= k) and\n"
        "upper_tail(k) = P(X > k) (called on arrays), listed as the library lists its own families: from start\n"
        "until less than 1e-18 is left in either tail, F kept non-decreasing against its rounding.");
    m.def(
        "discrete_distribution_from_function",
        [](const DoubleArray& sample, const py::function& cdf, const std::string& how_to_pass) {
            // With the GIL held: the function is Python's, called on arrays of points.
            const bandcore::DistributionFunction F = [&](const std::vector<double>& points) {
                const DoubleArray values = py::cast<DoubleArray>(
                    cdf(py::array_t<double>(static_cast<py::ssize_t>(points.size()), points.data())));
                return std::vector<double>(values.data(), values.data() + values.size());
            };
            // Copied by total size without to_vector's check on dimensions, so a two-dimensional
            // sample is read row by row as one sample.
            const std::vector<double> x(sample.data(), sample.data() + sample.size());
            return bandcore::discrete_distribution_from_function(x, F, how_to_pass);
        },
        py::arg("sample"), py::arg("cdf"), py::arg("how_to_pass"),
        "None when the distribution function cdf (called on arrays) does not jump at the sample's values;\n"
        "else the step function on the whole numbers it is, or ValueError saying how to pass a discrete F.");
    m.def(
        "apply_nan_policy",
        [](const DoubleArray& sample, const std::string& policy) {
            // The policy name is parsed before apply_nan_policy runs, so an unknown name is
            // reported whatever the sample holds. The sample is flattened in C order.
            const bandcore::PolicySample out = bandcore::apply_nan_policy(
                std::vector<double>(sample.data(), sample.data() + sample.size()), bandcore::parse_nan_policy(policy));
            // values is copied into a new array because out is a local; the other three members
            // are converted to Python objects as the tuple is built.
            return py::make_tuple(py::array_t<double>(static_cast<py::ssize_t>(out.values.size()), out.values.data()),
                                  out.dropped, out.propagate_nan, out.notice);
        },
        py::arg("sample"), py::arg("policy"),
        "(values, dropped, propagate_nan, notice): the library's policy on missing (NaN) and infinite values;\n"
        "an infinite value is a ValueError under every policy, a NaN one under 'raise'.");
    // No constructor is bound, so calling Distribution(...) in Python is a TypeError: objects come
    // from the static methods below or from functions that return one. With no setters bound
    // either, Python code has no way to alter an object through this class.
    py::class_<Distribution>(m, "Distribution",
                             "A hypothesised distribution function F: continuous, discrete or mixed, with finitely\n"
                             "many jumps that matter. Immutable; safe to share between threads.")
        .def_static("parse", &Distribution::parse, py::arg("spec"), parse_doc.c_str())
        .def_static("from_file", &Distribution::from_file, py::arg("path"),
                    "F from a distribution file (atom, or jump and point lines).")
        .def_static(
            "discrete",
            [](const DoubleArray& atoms, const DoubleArray& probabilities) {
                // Has to come before the next line, where to_vector makes the copies that the
                // check is there to avoid.
                check_atom_count(atoms, "discrete distribution");
                return Distribution::discrete(to_vector(atoms), to_vector(probabilities));
            },
            py::arg("atoms"), py::arg("probs"),
            "The purely discrete F with these atoms (strictly ascending) and probabilities (summing to 1);\n"
            "an atom too small to move F in double precision is kept, with F(x-) = F(x).")
        .def_static(
            "step_function",
            [](const DoubleArray& atoms, const DoubleArray& values) {
                // The second array is cumulative here, where discrete takes single probabilities:
                // the law with probabilities 0.2, 0.5, 0.3 has the cdf_values 0.2, 0.7, 1.
                check_atom_count(atoms, "step function");
                return Distribution::step_function(to_vector(atoms), to_vector(values));
            },
            py::arg("atoms"), py::arg("cdf_values"),
            "The purely discrete F with F(atoms[i]) = cdf_values[i] (non-decreasing in (0, 1], the last one\n"
            "taken as 1; an atom whose value equals the one before holds a probability below the spacing of\n"
            "doubles there and is kept).")
        .def_static(
            "on_whole_numbers",
            [](long first, const DoubleArray& cumulative, long lowest, long highest) {
                // The cumulative array is the one measured, since the atoms are implied by
                // position: first = 5 with values 0.4 and 1 means F(5) = 0.4 and F(6) = 1, two
                // atoms.
                check_atom_count(cumulative, "law on the whole numbers");
                return Distribution::on_whole_numbers(first, to_vector(cumulative), lowest, highest);
            },
            py::arg("first"), py::arg("cdf_values"), py::arg("lowest"), py::arg("highest"),
            "The law on the whole numbers lowest .. highest listed from first on: F(first + k) = cdf_values[k]\n"
            "(the last taken as 1); the whole numbers of lowest .. highest beyond the list are atoms below the\n"
            "tail cut (a sample value there lies in the support).")
        .def_static(
            "piecewise_linear",
            [](const std::vector<std::vector<double>>& jumps, const std::vector<std::vector<double>>& points) {
                // The nested vectors are filled from Python sequences by pybind11/stl.h, which
                // this binding needs to have included. That conversion puts no limit on a row's
                // length, hence the checks for 3 and 2 numbers in the two helpers.
                return Distribution::piecewise_linear(jumps_from_rows(jumps), points_from_rows(points));
            },
            py::arg("jumps"), py::arg("points"),
            "The F that is linear between the points (x, F(x)) and jumps at each (location, F(location-),\n"
            "F(location)): a mixed distribution, from 0 to 1.")
        .def(
            "cdf", [](const Distribution& F, const DoubleArray& x) { return evaluate(F, x, &Distribution::cdf); },
            py::arg("x"), "F(x), elementwise")
        .def(
            "left_limit",
            [](const Distribution& F, const DoubleArray& x) { return evaluate(F, x, &Distribution::left_limit); },
            py::arg("x"), "F(x-), elementwise")
        .def(
            "upper_tail",
            [](const Distribution& F, const DoubleArray& x) { return evaluate(F, x, &Distribution::upper_tail); },
            py::arg("x"),
            "1 - F(x) = P(X > x), elementwise, with full relative precision for the library's families\n"
            "(Boost.Math's complement) and listed atoms; 1 - F(x) for F given by its values.")
        .def(
            "upper_tail_from",
            [](const Distribution& F, const DoubleArray& x) { return evaluate(F, x, &Distribution::upper_tail_from); },
            py::arg("x"), "1 - F(x-) = P(X >= x), elementwise, as upper_tail.")
        .def_property_readonly("jumps", &jumps_array,
                               "The jumps as rows (location, F(location-), F(location)), ascending; an infinite "
                               "support is listed until less than 1e-18 is left.")
        .def_property_readonly("is_continuous", &Distribution::is_continuous)
        .def_property_readonly("is_discrete", &Distribution::is_discrete,
                               "Purely discrete: its atoms hold all of the mass.")
        .def_property_readonly("name", &Distribution::name)
        .def_property_readonly("notes", &Distribution::notes, "What reading it changed, for people (often empty).")
        .def("__repr__", [](const Distribution& F) { return "bandcore.Distribution('" + F.name() + "')"; });
}

}  // namespace bandcore_python
