// The two-sample Kolmogorov-Smirnov layer: bandcore::ks_2samp, ks_2samp_counts and the law
// bandcore::Ks2SampDistribution, with the result struct as a read-only class. Every call that
// may run long goes through interruptible, so that Ctrl-C stops it. Alternatives arrive as
// strings and are parsed by the library, and so is every rule on the values and the counts.

#include <pybind11/stl.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>
#include <bandcore/ks_asymptotic.hpp>
#include <bandcore/ks_counts.hpp>

#include "bindings.hpp"

namespace bandcore_python {

using bandcore::Ks2SampDistribution;
using bandcore::Ks2SampResult;

namespace {
// Python's own repr gives the shortest digits that read back as the same double. std::to_string
// would print six decimals, turning a p-value of 1e-20 into 0.000000.
std::string repr(double value) { return py::repr(py::float_(value)).cast<std::string>(); }

// A whole number for an int64 parameter of the library (a Python int or a numpy integer; a
// float or a bool is a TypeError); one beyond int64 is a ValueError naming the parameter.
std::int64_t int64_argument(const py::handle& value, const std::string& name) {
    // bool is a subclass of int in Python, so PyNumber_Index would take True as 1. The test
    // therefore has to come first.
    if (PyBool_Check(value.ptr())) throw py::type_error(name + " must be a whole number, not bool");
    // PyNumber_Index returns a new reference, which reinterpret_steal takes over without raising
    // the count again. It accepts types with __index__ (int, numpy integers) and returns null for
    // a float, even a whole one such as 3.0.
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) {
        // The failed call left a Python error pending. It is cleared before the C++ exception is
        // thrown, so that the caller sees only the message that names the parameter.
        PyErr_Clear();
        throw py::type_error(name + " must be a whole number, not " + std::string(Py_TYPE(value.ptr())->tp_name));
    }
    int overflow = 0;
    // On overflow this sets the flag to 1 or -1 and raises nothing, so the flag must be read
    // before the value is used. 2**63 - 1 passes; 2**63 sets the flag and becomes the ValueError
    // below, which prints the full number.
    const long long whole = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0) throw py::value_error(name + " = " + py::str(index).cast<std::string>() + " is out of range");
    return static_cast<std::int64_t>(whole);
}

// A sequence (a list, a tuple, a one-dimensional numpy array) of whole numbers.
std::vector<std::int64_t> int64_list(const py::handle& values, const std::string& name) {
    // Iterating over a matrix would yield its rows, and int64_argument would then complain about
    // an item. Testing the dimension first gives a message about the shape, as a ValueError.
    if (py::isinstance<py::array>(values) && py::reinterpret_borrow<py::array>(values).ndim() > 1) {
        throw std::invalid_argument("expected a one-dimensional array of " + name);
    }
    // Sets, dicts and generators stop here, since they are not sequences. A str is one and passes,
    // but its first character then fails in int64_argument.
    if (!py::isinstance<py::sequence>(values) && !py::isinstance<py::array>(values)) {
        throw py::type_error(name + " must be a sequence of whole numbers");
    }
    std::vector<std::int64_t> out;
    std::size_t k = 0;
    // The item's zero-based position goes into the name, so a bad third entry of counts1 is
    // reported as counts1[2]. k advances once per item because each item builds its name once. An
    // empty sequence gives an empty vector.
    for (const py::handle item : values) out.push_back(int64_argument(item, name + "[" + std::to_string(k++) + "]"));
    return out;
}

// The samples of a (rows, size) matrix, one at a time: a matrix of one row is one sample for
// every row of the other (broadcast, converted once, not copied per row).
class MatrixRows {
public:
    // The dimension is tested before shape(1) is read, because a one-dimensional array has no
    // second extent.
    explicit MatrixRows(const DoubleArray& samples) : samples_(samples) {
        if (samples.ndim() != 2) throw std::invalid_argument("expected a two-dimensional array (one sample per row)");
        rows_ = static_cast<std::size_t>(samples.shape(0));
        size_ = static_cast<std::size_t>(samples.shape(1));
        // The single row is copied here once and row() then hands out the same vector for every
        // index. With several rows, or none, only_ stays empty.
        if (rows_ == 1) only_.assign(samples.data(), samples.data() + size_);
    }
    std::size_t rows() const { return rows_; }
    // The returned reference points into this object, and with several rows the next call
    // overwrites what it refers to. Two rows can be held together only if they come from two
    // MatrixRows objects, as in ks_2samp_rows. i must be below rows() unless there is one row,
    // where it is ignored.
    const std::vector<double>& row(std::size_t i) {
        if (rows_ == 1) return only_;
        // Row i starts i * size_ values into the buffer, which relies on the rows lying one after
        // the other without gaps. With size_ = 3, row 2 is made of values 6, 7 and 8.
        const double* data = samples_.data() + i * size_;
        // assign reuses the vector's storage, so after the first row no further allocation is
        // needed: the rows all have size_ values.
        current_.assign(data, data + size_);
        return current_;
    }

private:
    // A reference, not a copy: the array must outlive this object. ks_2samp_rows meets this by
    // passing its own parameters, which pybind11 keeps for the length of the call.
    const DoubleArray& samples_;
    std::size_t rows_ = 0, size_ = 0;
    std::vector<double> only_, current_;
};

// The test of every pair of rows of two matrices with the same number of rows, or one row
// against each row of the other (the limiting law's, ks_2samp_asymptotic, when asymptotic);
// the library's message names the pair and the sample when there is more than one pair.
std::vector<Ks2SampResult> ks_2samp_rows(const DoubleArray& x, const DoubleArray& y, const py::object& alternative,
                                         bool asymptotic) {
    const bandcore::Alternative side = alternative_argument(alternative);
    MatrixRows xs(x), ys(y);
    // Equal counts pass, and so does a count of one on either side: 5 and 5, 1 and 5, 5 and 1. 2
    // and 5 are refused, because no pairing of the rows is defined for them.
    if (xs.rows() != ys.rows() && xs.rows() != 1 && ys.rows() != 1) {
        throw std::invalid_argument("the two matrices must have the same number of rows");
    }
    // The count of the matrix that is not broadcast. With 1 and 5 rows it is 5. With one row
    // against none it is 0, so the loop is skipped and an empty list comes back.
    const std::size_t rows = xs.rows() == 1 ? ys.rows() : xs.rows();
    return interruptible([&] {
        std::vector<Ks2SampResult> out;
        out.reserve(rows);
        // Counts from one for the reader, e.g. "pair 3 of 10". For a single pair it is empty, and
        // the handlers below leave out the separator as well.
        const auto pair_name = [&](std::size_t row) {
            return rows > 1 ? "pair " + std::to_string(row + 1) + " of " + std::to_string(rows) : std::string();
        };
        for (std::size_t row = 0; row < rows; ++row) {
            // first and second come from different objects, so fetching the second does not
            // disturb the first. Both references are used only within this turn of the loop.
            const std::vector<double>& first = xs.row(row);
            const std::vector<double>& second = ys.row(row);
            try {
                // The samples are checked here, ahead of the test, so that the message can say
                // which of the two is at fault. Should both be bad, data1 is the one reported.
                bandcore::require_finite_sample(first);
            } catch (const std::invalid_argument& e) {
                // Gives "data1: ..." for one pair and "pair 3 of 10, data1: ..." for several. An
                // exception leaves the lambda, so the results of earlier pairs are dropped and the
                // call returns either every result or none.
                throw std::invalid_argument(pair_name(row) + (rows > 1 ? ", " : "") + "data1: " + e.what());
            }
            try {
                bandcore::require_finite_sample(second);
            } catch (const std::invalid_argument& e) {
                throw std::invalid_argument(pair_name(row) + (rows > 1 ? ", " : "") + "data2: " + e.what());
            }
            try {
                out.push_back(asymptotic ? bandcore::ks_2samp_asymptotic(first, second, side)
                                         : bandcore::ks_2samp(first, second, side));
            } catch (const std::invalid_argument& e) {
                // A lone pair has an empty name, so the original exception goes on unchanged and
                // the message does not start with a bare colon. Exceptions of other types are not
                // caught here and carry no pair name.
                if (rows == 1) throw;
                throw std::invalid_argument(pair_name(row) + ": " + e.what());
            }
        }
        return out;
    });
}

void bind_result(py::module_& m) {
    // The alternative is given as its text and warnings as a tuple built from a temporary list, so
    // what Python reads is an immutable snapshot. No constructor is bound; the results come from
    // the test functions.
    py::class_<Ks2SampResult>(
        m, "Ks2SampResult",
        "The exact two-sample test: statistic D (D+ = sup (F_m - G_n) for 'greater', D- = sup (G_n - F_m)\n"
        "for 'less'), location (the pooled value at which it is attained), sign (+1 where F_m lies above\n"
        "G_n there, -1 where below), pvalue = P(D >= observed) and cdf = P(D < observed) given the\n"
        "pooled sample's ties, ties (the pooled sample holds equal values), underflow (a probability is\n"
        "below the smallest normal double and reported as 0).")
        .def_property_readonly("alternative", [](const Ks2SampResult& r) { return bandcore::to_string(r.alternative); })
        .def_readonly("m", &Ks2SampResult::m)
        .def_readonly("n", &Ks2SampResult::n)
        .def_readonly("statistic", &Ks2SampResult::statistic)
        .def_readonly("location", &Ks2SampResult::location)
        .def_readonly("sign", &Ks2SampResult::sign)
        .def_readonly("pvalue", &Ks2SampResult::pvalue)
        .def_readonly("cdf", &Ks2SampResult::cdf)
        .def_readonly("ties", &Ks2SampResult::ties)
        .def_readonly("underflow", &Ks2SampResult::underflow)
        .def_property_readonly("warnings", [](const Ks2SampResult& r) { return py::tuple(py::cast(r.warnings)); })
        .def("__repr__", [](const Ks2SampResult& r) {
            // ties is spelled True or False by hand, since std::to_string would turn the bool into
            // 1 or 0. location, sign, cdf and underflow are left out of the text and have to be
            // read as attributes.
            return "Ks2SampResult(statistic=" + repr(r.statistic) + ", pvalue=" + repr(r.pvalue) +
                   ", m=" + std::to_string(r.m) + ", n=" + std::to_string(r.n) + ", alternative='" +
                   bandcore::to_string(r.alternative) + "', ties=" + (r.ties ? "True" : "False") + ")";
        });
}

void bind_distribution_2samp(py::module_& m) {
    using Law = Ks2SampDistribution;
    // The methods call sf, cdf, log_sf and isf unqualified, so the compiler finds them in bandcore
    // through the type of law. block_ends returns by value, so Python gets a list of its own.
    py::class_<Law>(m, "Ks2SampDistribution",
                    "The law of the two-sample statistic D (D+ for 'greater', D- for 'less') for sizes m and n\n"
                    "and the pooled sample's blocks of ties (their sizes in ascending order of the values,\n"
                    "summing to m + n; empty for none): sf(d) = P(D >= d), cdf(d) = P(D < d). Scalar methods.")
        .def(py::init([](const py::object& m_size, const py::object& n_size, const py::object& tie_blocks,
                         const py::object& alternative) {
                 // None and an empty sequence both leave this vector empty, which stands for no
                 // ties.
                 std::vector<std::int64_t> blocks;
                 if (!tie_blocks.is_none()) blocks = int64_list(tie_blocks, "tie_blocks");
                 // C++ does not fix the order in which the arguments are evaluated, so with
                 // several bad ones either may be reported. Only tie_blocks is sure to be
                 // converted first, in the statement above. Moving blocks here is sound because no
                 // other argument reads it.
                 return Law(int64_argument(m_size, "m"), int64_argument(n_size, "n"), std::move(blocks),
                            alternative_argument(alternative));
             }),
             py::arg("m"), py::arg("n"), py::arg("tie_blocks") = py::none(), py::arg("alternative") = "two-sided")
        .def_property_readonly("m", &Law::m)
        .def_property_readonly("n", &Law::n)
        .def_property_readonly("alternative", [](const Law& law) { return bandcore::to_string(law.alternative()); })
        .def_property_readonly(
            "block_ends", [](const Law& law) { return law.block_ends(); },
            "the pooled counts at which the blocks of ties end (empty for no ties)")
        .def(
            "sf", [](const Law& law, double d) { return interruptible([&] { return sf(law, d); }); }, py::arg("d"),
            "P(D >= d)")
        .def(
            "cdf", [](const Law& law, double d) { return interruptible([&] { return cdf(law, d); }); }, py::arg("d"),
            "P(D < d)")
        .def(
            "sf_cdf",
            [](const Law& law, double d) {
                // Asking for sf and cdf separately would cost two runs of the engine. The tuple is
                // built after interruptible has returned, which keeps Python objects out of the
                // lambda.
                const bandcore::KsProbabilities p = interruptible([&] { return sf_cdf(law, d); });
                return py::make_tuple(p.sf, p.cdf, p.underflow);
            },
            py::arg("d"), "(sf, cdf, underflow) from one run of the engine")
        .def(
            "log_sf", [](const Law& law, double d) { return interruptible([&] { return log_sf(law, d); }); },
            py::arg("d"), "log P(D >= d) (-inf where it underflows)")
        .def(
            "isf",
            [](const Law& law, const py::object& q) {
                // q is taken as an object and converted under its own name, whereas the d of the
                // methods above is converted to double by pybind11.
                const double level = number_argument(q, "q");
                return interruptible([&] { return isf(law, level); });
            },
            py::arg("q"),
            "The smallest value v that D takes with P(D >= v) <= q: the exact critical value; +inf when no\n"
            "value is that rare.")
        .def("__repr__", [](const Law& law) {
            // tie_blocks shows how many blocks there are, not their sizes, so the text stays short
            // for heavily tied samples.
            return "Ks2SampDistribution(m=" + std::to_string(law.m()) + ", n=" + std::to_string(law.n()) +
                   ", tie_blocks=" + std::to_string(law.block_ends().size()) + ", alternative='" +
                   bandcore::to_string(law.alternative()) + "')";
        });
}
}  // namespace

void bind_ks_2samp(py::module_& m) {
    // The limit is copied into the module as a Python number. Assigning to it from Python does not
    // change the limit in the library.
    m.attr("max_ks_2samp_size") = bandcore::max_ks_2samp_size;
    // The classes are registered before the functions that return them, so that the generated
    // signatures show their Python names.
    bind_result(m);
    bind_distribution_2samp(m);
    m.def(
        "ks_2samp",
        [](const DoubleArray& x, const DoubleArray& y, const py::object& alternative) {
            // The samples are converted first and the alternative after them, each in its own
            // statement, so the order in which bad arguments are reported is fixed.
            const std::vector<double> xs = to_vector(x), ys = to_vector(y);
            const bandcore::Alternative side = alternative_argument(alternative);
            return interruptible([&] { return bandcore::ks_2samp(xs, ys, side); });
        },
        py::arg("x"), py::arg("y"), py::arg("alternative") = "two-sided",
        "The exact two-sample test of two one-dimensional samples, as a Ks2SampResult.");
    // Bound directly, without a lambda: pybind11 converts both arrays, holds them until the
    // function returns and turns the vector of results into a list. MatrixRows depends on that
    // lifetime.
    m.def("ks_2samp_rows", &ks_2samp_rows, py::arg("x"), py::arg("y"), py::arg("alternative") = "two-sided",
          py::arg("asymptotic") = false,
          "A Ks2SampResult per pair of rows of two 2-D arrays with as many rows (the sizes may differ); the\n"
          "limiting law's (its warnings included) when asymptotic.");
    m.def(
        "ks_2samp_counts",
        [](const DoubleArray& values, const py::object& x_counts, const py::object& y_counts,
           const py::object& alternative) {
            const std::vector<double> v = to_vector(values);
            // Errors name counts1 and counts2, not the keywords x_counts and y_counts. The
            // declarations run from left to right, so counts1 is checked first. The lengths are
            // not compared with that of values here; that is left to the library.
            const std::vector<std::int64_t> cx = int64_list(x_counts, "counts1"), cy = int64_list(y_counts, "counts2");
            const bandcore::Alternative side = alternative_argument(alternative);
            return interruptible([&] { return bandcore::ks_2samp_counts(v, cx, cy, side); });
        },
        py::arg("values"), py::arg("x_counts"), py::arg("y_counts"), py::arg("alternative") = "two-sided",
        "The exact two-sample test of counted data: distinct ascending values and how often each occurs\n"
        "in either sample, as a Ks2SampResult.");
    // The one-sample test of counted data sits here beside the two-sample one, with the same
    // conversion of the counts.
    m.def(
        "ks_test_counts",
        [](const DoubleArray& values, const py::object& counts, const bandcore::Distribution& F,
           const py::object& alternative) {
            const std::vector<double> v = to_vector(values);
            // An entry that is no whole number is reported by its position, e.g. counts[4]. A
            // float such as 2.0 is refused too, because int64_argument goes through __index__.
            const std::vector<std::int64_t> c = int64_list(counts, "counts");
            const bandcore::Alternative side = alternative_argument(alternative);
            // The result is a KsTestResult, whose class bind_ks registers, so that function must
            // also have run before the first call from Python.
            return interruptible([&] { return bandcore::ks_test_counts(v, c, F, side); });
        },
        py::arg("values"), py::arg("counts"), py::arg("F"), py::arg("alternative") = "two-sided",
        "The exact one-sample test of counted data: values[i] occurs counts[i] times, as a KsTestResult.");
}

}  // namespace bandcore_python
