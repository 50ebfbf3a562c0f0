// The Kolmogorov-Smirnov layer: the law of D_n (bandcore::KsDistribution), the test of the rows
// of a matrix, critical values, the confidence band, the exact power, the fits and the
// bootstrap, with the library's result structs as read-only classes. Every call that may run
// long goes through interruptible, so that Ctrl-C stops it; the arrays go through the
// library's array functions, which run on its one pool of threads. Alternatives and quantile
// rules arrive as strings and are parsed by the library; workers is passed through as the
// library means it (0 or negative: every CPU of the affinity mask).

#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/families.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_asymptotic.hpp>
#include <bandcore/ks_distribution.hpp>

#include "bindings.hpp"

namespace bandcore_python {

using bandcore::Alternative;
using bandcore::Distribution;
using bandcore::KsDistribution;

namespace {
// No owner is passed, so the array copies the values. It outlives the vector, and writing into it
// does not change the struct the vector came from. An empty vector gives an array of length 0.
py::array_t<double> to_array(const std::vector<double>& values) {
    return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

// py::cast makes a list, and the conversion to the return type turns it into a tuple. Callers
// therefore get a copy that cannot be altered.
py::tuple to_tuple(const std::vector<std::string>& values) { return py::cast(values); }

// Going through Python's float gives digits that read back exactly, and an infinite critical value
// prints as inf, as it does elsewhere in Python.
std::string repr(double value) { return py::repr(py::float_(value)).cast<std::string>(); }

// compute(entries) for the entries of an array of any shape, given back in that shape.
template <class Compute>
py::array_t<double> each_entry(const DoubleArray& x, const Compute& compute) {
    // The entries are copied flat, in memory order, so compute sees a plain vector whatever the
    // shape. For shape (2, 3) it gets six values, and in[4] is entry (1, 1) of a row-major array.
    // A zero-dimensional array gives one value.
    const std::vector<double> in(x.data(), x.data() + x.size());
    const std::vector<double> out = interruptible([&] { return compute(in); });
    // The result array is a Python object and is created after interruptible has returned. The
    // shape is copied from x; for a scalar it is empty, which gives a zero-dimensional array back.
    py::array_t<double> result(std::vector<py::ssize_t>(x.shape(), x.shape() + x.ndim()));
    // The buffer has room for x.size() values and the copy writes out.size() of them, so compute
    // must return exactly one value per entry, in the same order.
    std::copy(out.begin(), out.end(), result.mutable_data());
    return result;
}

// The library's rule on sample values (finite numbers), row by row, before the Python side
// transforms a sample onto the probability scale (where -inf would become a finite 0).
void require_finite_rows(const DoubleArray& samples) {
    // Tested first, because shape(1) below exists only when there are two dimensions.
    if (samples.ndim() != 2) throw std::invalid_argument("expected a two-dimensional array (one sample per row)");
    const auto rows = static_cast<std::size_t>(samples.shape(0)), n = static_cast<std::size_t>(samples.shape(1));
    const double* data = samples.data();
    for (std::size_t row = 0; row < rows; ++row) {
        try {
            // Each row is copied into a vector, the form the library's check takes. With n = 3,
            // row 2 covers the values from 6 up to but not including 9. The first row that fails
            // ends the loop, so later ones are not looked at.
            bandcore::require_finite_sample(std::vector<double>(data + row * n, data + (row + 1) * n));
        } catch (const std::invalid_argument& e) {
            // A single sample needs no number, so the library's message goes on as it is. With
            // several, a failure in the third of five reads "sample 3 of 5: ..." and counts from
            // one.
            if (rows == 1) throw;
            throw std::invalid_argument("sample " + std::to_string(row + 1) + " of " + std::to_string(rows) + ": " +
                                        e.what());
        }
    }
}

// The library's rule on a distribution function given as code, row by row: its values at the
// sample lie in [0, 1] and do not decrease.
void require_distribution_rows(const DoubleArray& samples, const DoubleArray& values) {
    // With samples of shape (2, 3) and a single value the counts are 6 and 1, and the library is
    // given both flat lists to object to. Were that call to return, the shape test below would
    // still throw, since arrays of different size cannot share a shape.
    if (samples.ndim() == 2 && values.size() != samples.size()) {
        // Values of another count (a scalar from a function of one number): the library's message.
        bandcore::require_distribution_values(std::vector<double>(samples.data(), samples.data() + samples.size()),
                                              std::vector<double>(values.data(), values.data() + values.size()));
    }
    // Catches what the count alone lets through, such as (2, 3) against (3, 2), both with six
    // values, and samples that are not two-dimensional. The loop below needs equal shapes, because
    // it applies one offset to both arrays.
    if (samples.ndim() != 2 || values.ndim() != 2 || samples.shape(0) != values.shape(0) ||
        samples.shape(1) != values.shape(1)) {
        throw std::invalid_argument("expected two two-dimensional arrays of one shape (one sample per row)");
    }
    const auto rows = static_cast<std::size_t>(samples.shape(0)), n = static_cast<std::size_t>(samples.shape(1));
    for (std::size_t row = 0; row < rows; ++row) {
        const double* x = samples.data() + row * n;
        const double* F = values.data() + row * n;
        try {
            // Each row is checked on its own. The values start again from a low level with every
            // new sample, so a check across rows would see a decrease where there is none.
            bandcore::require_distribution_values(std::vector<double>(x, x + n), std::vector<double>(F, F + n));
        } catch (const std::invalid_argument& e) {
            if (rows == 1) throw;
            throw std::invalid_argument("sample " + std::to_string(row + 1) + " of " + std::to_string(rows) + ": " +
                                        e.what());
        }
    }
}

// The test of every row of a (rows, n) matrix, by the library's batch on its pool.
std::vector<bandcore::KsTestResult> ks_test_rows(const DoubleArray& samples, const Distribution& F, int workers,
                                                 const py::object& alternative) {
    // Parsed before the rows are copied, so a bad alternative is reported without the cost of
    // copying a large matrix.
    const Alternative side = alternative_argument(alternative);
    const std::vector<std::vector<double>> rows = to_rows(samples);
    // The rows are already C++ vectors, so the batch can be spread over threads without touching
    // Python memory. The results keep the order of the rows, which ks_test_rows_fields relies on
    // when it fills its arrays by index.
    return interruptible([&] { return bandcore::ks_test_batch(rows, F, workers, side); });
}

// The support and tie findings of every row against a continuous F with support [low, high].
std::vector<bandcore::FitDiagnostics> support_diagnostics_rows(const DoubleArray& samples, double low, double high,
                                                               int workers) {
    const std::vector<std::vector<double>> rows = to_rows(samples);
    // Linear in the values: short enough to need no watch for Ctrl-C (which costs a thread).
    const py::gil_scoped_release release;
    // The rows were copied while the interpreter lock was still held, so the batch reads no Python
    // memory without it. release takes the lock back when it goes out of scope, also when an
    // exception leaves, and thus before pybind11 builds the Python list.
    return bandcore::continuous_support_diagnostics_batch(rows, low, high, workers);
}

// The tests of every row as arrays, made without a Python object per row (a batch's fields are
// arrays): a dict of statistic, pvalue, location, sign, underflow, and the lists warnings (a
// tuple per row, one shared empty tuple where there are none) and diagnostics.
py::dict ks_test_rows_fields(const DoubleArray& samples, const Distribution& F, int workers,
                             const py::object& alternative) {
    // The tests are those of ks_test_rows. What differs is the packing: one array per field, where
    // entry i of each belongs to row i of the samples.
    const std::vector<bandcore::KsTestResult> results = ks_test_rows(samples, F, workers, alternative);
    const auto count = static_cast<py::ssize_t>(results.size());
    py::array_t<double> statistic(count), pvalue(count), location(count);
    // The width of long depends on the platform (32 bits on Windows, 64 on Linux), and so does the
    // dtype of this array. A sign fits in either.
    py::array_t<long> sign(count);
    py::array_t<bool> underflow(count);
    // Lists made with a length start with empty slots, which must all be filled before Python sees
    // the lists. The loop below sets each index from 0 to count - 1 exactly once.
    py::list warnings(count), diagnostics(count);
    // Sharing one empty tuple among the rows is harmless because a tuple cannot be changed, and it
    // spares a batch without warnings an allocation per row.
    const py::tuple none;
    for (py::ssize_t i = 0; i < count; ++i) {
        const bandcore::KsTestResult& r = results[static_cast<std::size_t>(i)];
        statistic.mutable_data()[i] = r.statistic;
        pvalue.mutable_data()[i] = r.pvalue;
        location.mutable_data()[i] = r.location;
        sign.mutable_data()[i] = r.sign;
        underflow.mutable_data()[i] = r.underflow;
        warnings[static_cast<std::size_t>(i)] = r.warnings.empty() ? none : to_tuple(r.warnings);
        // py::cast copies an lvalue, so the Python object has its own FitDiagnostics. It needs
        // that, because results is destroyed when this function returns.
        diagnostics[static_cast<std::size_t>(i)] = py::cast(r.diagnostics);
    }
    py::dict out;
    out["statistic"] = statistic;
    out["pvalue"] = pvalue;
    out["location"] = location;
    out["sign"] = sign;
    out["underflow"] = underflow;
    out["warnings"] = warnings;
    out["diagnostics"] = diagnostics;
    return out;
}

void bind_results(py::module_& m) {
    // FitDiagnostics comes before KsTestResult, which has a field of that type, just as
    // FittedDistribution precedes BootstrapKsTest below. The generated signatures then show Python
    // names. Reading such a nested field gives a view into the outer object and keeps that object
    // alive.
    py::class_<bandcore::FitDiagnostics>(m, "FitDiagnostics",
                                         "How a sample fits F before any test: counts of the traps in which an exact "
                                         "p-value is exact for the wrong question.")
        .def_readonly("moved_to_atoms", &bandcore::FitDiagnostics::moved_to_atoms,
                      "values within a relative 1e-9 of an atom, counted at it")
        .def_readonly("largest_move", &bandcore::FitDiagnostics::largest_move)
        .def_readonly("off_atoms", &bandcore::FitDiagnostics::off_atoms, "values of a discrete F's sample on no atom")
        .def_readonly("largest_off_atom_distance", &bandcore::FitDiagnostics::largest_off_atom_distance)
        .def_readonly("outside_support", &bandcore::FitDiagnostics::outside_support)
        .def_readonly("ties", &bandcore::FitDiagnostics::ties, "values equal to an earlier one (continuous F)")
        .def(
            "warnings", [](const bandcore::FitDiagnostics& d) { return to_tuple(d.warnings()); },
            "One sentence per finding; empty when the sample fits F.")
        // Results that hold it pickle (to other processes, as scipy's results do).
        .def(py::pickle(
            [](const bandcore::FitDiagnostics& d) {
                // The order of these six items is the pickle format: the function below reads them
                // back by position. A field added to the struct has to be added to both, and a
                // tuple pickled before that would lack the item.
                return py::make_tuple(d.moved_to_atoms, d.largest_move, d.off_atoms, d.largest_off_atom_distance,
                                      d.outside_support, d.ties);
            },
            [](const py::tuple& state) {
                // Starts from a default object and overwrites its fields one by one. A state with
                // too few items raises at the first missing index, and an item of the wrong type
                // fails in its cast.
                bandcore::FitDiagnostics d;
                d.moved_to_atoms = state[0].cast<std::size_t>();
                d.largest_move = state[1].cast<double>();
                d.off_atoms = state[2].cast<std::size_t>();
                d.largest_off_atom_distance = state[3].cast<double>();
                d.outside_support = state[4].cast<std::size_t>();
                d.ties = state[5].cast<std::size_t>();
                return d;
            }))
        .def("__repr__", [](const bandcore::FitDiagnostics& d) {
            // Only the counts are shown; the two distances, largest_move and
            // largest_off_atom_distance, are read as attributes.
            return "FitDiagnostics(moved_to_atoms=" + std::to_string(d.moved_to_atoms) +
                   ", off_atoms=" + std::to_string(d.off_atoms) +
                   ", outside_support=" + std::to_string(d.outside_support) + ", ties=" + std::to_string(d.ties) + ")";
        });

    // alternative is turned into its text, so no Python enum is needed. diagnostics holds the
    // counts and warnings the sentences, given as a tuple.
    py::class_<bandcore::KsTestResult>(m, "KsTestResult", "The exact one-sample test of a sample against F.")
        .def_property_readonly("alternative",
                               [](const bandcore::KsTestResult& r) { return bandcore::to_string(r.alternative); })
        .def_readonly("n", &bandcore::KsTestResult::n)
        .def_readonly("statistic", &bandcore::KsTestResult::statistic)
        .def_readonly("location", &bandcore::KsTestResult::location)
        .def_readonly("sign", &bandcore::KsTestResult::sign)
        .def_readonly("pvalue", &bandcore::KsTestResult::pvalue)
        .def_readonly("diagnostics", &bandcore::KsTestResult::diagnostics)
        .def_property_readonly("warnings", [](const bandcore::KsTestResult& r) { return to_tuple(r.warnings); })
        .def_readonly("underflow", &bandcore::KsTestResult::underflow)
        .def("__repr__", [](const bandcore::KsTestResult& r) {
            // Leaves out n, location, sign and the warnings, so a result that prints without
            // remark may still carry warnings.
            return "KsTestResult(statistic=" + repr(r.statistic) + ", pvalue=" + repr(r.pvalue) + ", alternative='" +
                   bandcore::to_string(r.alternative) + "')";
        });

    // __float__ lets the object stand where a number is expected, as in float(c) or math
    // functions. It returns +inf when nothing is rare enough, so code that needs a finite
    // threshold has to look at attainable first.
    py::class_<bandcore::KsCriticalValue>(
        m, "KsCriticalValue",
        "value: the critical value (+inf when no value the statistic takes is rare enough; then attainable is\n"
        "False); probability: P(D_n >= value) under F; discrete: F is purely discrete (the statistic takes\n"
        "finitely many values and the test's exact level is probability); description: one line on what the\n"
        "value means for this F. float() gives the value.")
        .def_readonly("value", &bandcore::KsCriticalValue::value)
        .def_readonly("probability", &bandcore::KsCriticalValue::probability)
        .def_readonly("discrete", &bandcore::KsCriticalValue::discrete)
        .def_readonly("attainable", &bandcore::KsCriticalValue::attainable)
        .def_readonly("description", &bandcore::KsCriticalValue::description)
        .def("__float__", [](const bandcore::KsCriticalValue& c) { return c.value; })
        .def("__repr__", [](const bandcore::KsCriticalValue& c) {
            // The two flags are spelled as Python literals. description is left out of the text,
            // as it is a whole sentence.
            return "KsCriticalValue(value=" + repr(c.value) + ", probability=" + repr(c.probability) +
                   ", discrete=" + (c.discrete ? "True" : "False") +
                   ", attainable=" + (c.attainable ? "True" : "False") + ")";
        });

    // The four vectors are copied into a new numpy array at each read, so band.x is a different
    // object every time and writing into it leaves the band as it was. A loop should read the
    // array once and keep it.
    py::class_<bandcore::KsConfidenceBand>(
        m, "KsConfidenceBand",
        "The exact 1 - alpha simultaneous band for a continuous F, as a step table: on [x[i], x[i+1]) (the\n"
        "last to +inf) F_n = ecdf[i] and F lies in (lower[i], upper[i]) (clipped to [0, 1]); left of x[0] in\n"
        "[0, upper_below_first). d is the half-width.")
        .def_readonly("alpha", &bandcore::KsConfidenceBand::alpha)
        .def_readonly("d", &bandcore::KsConfidenceBand::d)
        .def_readonly("upper_below_first", &bandcore::KsConfidenceBand::upper_below_first)
        .def_property_readonly("x", [](const bandcore::KsConfidenceBand& b) { return to_array(b.x); })
        .def_property_readonly("ecdf", [](const bandcore::KsConfidenceBand& b) { return to_array(b.ecdf); })
        .def_property_readonly("lower", [](const bandcore::KsConfidenceBand& b) { return to_array(b.lower); })
        .def_property_readonly("upper", [](const bandcore::KsConfidenceBand& b) { return to_array(b.upper); })
        .def(
            "contains",
            [](const bandcore::KsConfidenceBand& b, const DoubleArray& cdf_at_x, const DoubleArray& left_at_x) {
                // Two arrays are needed because a step of F_n has two ends. F at x[i] is held
                // against the step that begins there, and the limit from the left against the step
                // that ends there. An F with a jump at x[i] can satisfy one and break the other.
                // The lengths are not compared here.
                return b.contains(to_vector(cdf_at_x), to_vector(left_at_x));
            },
            py::arg("cdf_values_at_x"), py::arg("cdf_left_at_x"),
            "Whether an F given by F(x) and F(x-) at the band's x lies inside: F(x[i]) in (lower[i], upper[i])\n"
            "and F(x[i]-) below the upper end of the step before.")
        .def("__repr__", [](const bandcore::KsConfidenceBand& b) {
            // steps is the number of entries in x, so the arrays themselves do not flood the
            // output.
            return "KsConfidenceBand(alpha=" + repr(b.alpha) + ", d=" + repr(b.d) +
                   ", steps=" + std::to_string(b.x.size()) + ")";
        });

    // parameters and parameter_names are converted to tuples at each read. For a family given as
    // binomial:10, fixed_parameters is 1: the first parameter was supplied with the name, and only
    // those after it come from the sample.
    py::class_<bandcore::FittedDistribution>(m, "FittedDistribution", "A maximum-likelihood fit of a family.")
        .def_readonly("family", &bandcore::FittedDistribution::family)
        .def_property_readonly("parameters",
                               [](const bandcore::FittedDistribution& f) { return py::tuple(py::cast(f.parameters)); })
        .def_readonly("spec", &bandcore::FittedDistribution::spec, "the fitted spec string, e.g. 'normal:4.6,0.4'")
        .def_property_readonly(
            "parameter_names",
            [](const bandcore::FittedDistribution& f) { return py::tuple(py::cast(f.parameter_names)); },
            "the family's names of the parameters, e.g. ('mu', 'sigma')")
        .def_readonly("fixed_parameters", &bandcore::FittedDistribution::fixed_parameters,
                      "how many of the first parameters are given with the family (binomial:10's n)")
        .def_readonly("distribution", &bandcore::FittedDistribution::distribution)
        .def("__repr__", [](const bandcore::FittedDistribution& f) { return "FittedDistribution('" + f.spec + "')"; });

    // fit is the fitted distribution itself, read as a nested object. replicates and seed are kept
    // with the result, so a printed p-value can be traced to the run that gave it.
    py::class_<bandcore::BootstrapKsTest>(m, "BootstrapKsTest",
                                          "The parametric-bootstrap KS test of a sample against its fitted family.")
        .def_readonly("fit", &bandcore::BootstrapKsTest::fit)
        .def_readonly("statistic", &bandcore::BootstrapKsTest::statistic)
        .def_readonly("pvalue", &bandcore::BootstrapKsTest::pvalue)
        .def_readonly("standard_error", &bandcore::BootstrapKsTest::standard_error)
        .def_readonly("replicates", &bandcore::BootstrapKsTest::replicates)
        .def_readonly("seed", &bandcore::BootstrapKsTest::seed)
        .def_property_readonly(
            "warnings", [](const bandcore::BootstrapKsTest& r) { return to_tuple(r.warnings); },
            "How the sample fits its fitted F, the library's sentences (ties against a continuous fit, ...).")
        .def("__repr__", [](const bandcore::BootstrapKsTest& r) {
            // The fit appears as its spec string, which names the family together with the fitted
            // parameters.
            return "BootstrapKsTest(statistic=" + repr(r.statistic) + ", pvalue=" + repr(r.pvalue) + ", fit='" +
                   r.fit.spec + "')";
        });

    // usage is a member function in C++ but is bound as a property, so Python reads family.usage
    // without parentheses.
    py::class_<bandcore::Family>(m, "Family", "A family of distributions known by name, as NAME:PARAMETERS.")
        .def_readonly("name", &bandcore::Family::name)
        .def_property_readonly("parameters", [](const bandcore::Family& f) { return to_tuple(f.parameters); })
        .def_readonly("conditions", &bandcore::Family::conditions)
        .def_readonly("description", &bandcore::Family::description)
        .def_readonly("discrete", &bandcore::Family::discrete)
        .def_readonly("fittable", &bandcore::Family::fittable,
                      "fit_distribution and bootstrap_kstest estimate its parameters")
        .def_readonly("scipy_name", &bandcore::Family::scipy_name,
                      "the name of the same family in scipy.stats ('norm'), which the fits accept too; '' if none")
        .def_readonly("fixed_parameters", &bandcore::Family::fixed_parameters,
                      "how many leading parameters are given with the family for a fit ('binomial:10')")
        .def_property_readonly("usage", &bandcore::Family::usage, "e.g. 'poisson:lambda'")
        .def("__repr__", [](const bandcore::Family& f) { return "Family('" + f.usage() + "')"; });
}

void bind_ks_distribution(py::module_& m) {
    using Law = KsDistribution;
    // Shared by quantile, isf and isf_details, so the three accept the same rules. Their lambdas
    // capture it by value, because they live as long as the module while this local ends with the
    // function; a reference would dangle.
    const auto rule_of = [](const py::object& rule) {
        return bandcore::parse_quantile_rule(text_argument(rule, "rule"));
    };
    // The array methods share one path: each_entry flattens the input, the library's overload for
    // a vector and a number of workers does the work, and the values return in the input's shape.
    // distribution is returned by value, so Python receives a copy.
    py::class_<Law>(m, "KsDistribution",
                    "The law of D_n (D_n+ for 'greater', D_n- for 'less') for n samples from F: sf(d) = P(D_n >= d),\n"
                    "cdf(d) = P(D_n < d). Array methods, elementwise on `workers` threads.")
        .def(py::init([](const py::object& n, const Distribution& F, const py::object& alternative) {
                 // The order in which n and alternative are converted is not fixed by C++, so with
                 // both wrong either may be the one reported.
                 return Law(int_argument(n, "n"), F, alternative_argument(alternative));
             }),
             py::arg("n"), py::arg("F"), py::arg("alternative") = "two-sided")
        .def_property_readonly("n", [](const Law& law) { return law.n(); })
        .def_property_readonly("distribution", [](const Law& law) { return law.distribution(); })
        .def_property_readonly("alternative", [](const Law& law) { return bandcore::to_string(law.alternative()); })
        .def(
            "sf",
            [](const Law& law, const DoubleArray& d, int workers) {
                // sf includes the point d itself, P(D_n >= d), so at the observed statistic it is
                // the p-value with no correction for a discrete F.
                return each_entry(d, [&](const std::vector<double>& x) { return sf(law, x, workers); });
            },
            py::arg("d"), py::arg("workers") = 1)
        .def(
            "cdf",
            [](const Law& law, const DoubleArray& d, int workers) {
                // The inequality is strict, unlike that of the usual distribution function, so
                // that sf and cdf add up to 1. If P(D_n < d) is 0.5 and P(D_n = d) is 0.25, then
                // cdf(d) is 0.5, sf(d) is 0.5 and pmf(d) is 0.25.
                return each_entry(d, [&](const std::vector<double>& x) { return cdf(law, x, workers); });
            },
            py::arg("d"), py::arg("workers") = 1)
        .def(
            "sf_cdf",
            [](const Law& law, const DoubleArray& d, int workers) {
                // each_entry returns one array and this method needs three, so the same steps are
                // written out: copy the entries flat, compute, then allocate in the input's shape.
                const std::vector<double> in(d.data(), d.data() + d.size());
                const std::vector<bandcore::KsProbabilities> both =
                    interruptible([&] { return sf_cdf(law, in, workers); });
                const std::vector<py::ssize_t> shape(d.shape(), d.shape() + d.ndim());
                py::array_t<double> sf_out(shape), cdf_out(shape);
                py::array_t<bool> underflow(shape);
                // One flat index serves the three outputs, because they were all created with the
                // same shape. It relies on one result per entry, in the order of the entries.
                for (std::size_t i = 0; i < both.size(); ++i) {
                    sf_out.mutable_data()[i] = both[i].sf;
                    cdf_out.mutable_data()[i] = both[i].cdf;
                    underflow.mutable_data()[i] = both[i].underflow;
                }
                return py::make_tuple(sf_out, cdf_out, underflow);
            },
            py::arg("d"), py::arg("workers") = 1,
            "(sf, cdf, underflow) from one run of the engine per entry; underflow: one of them is below the\n"
            "smallest normal double and reported as 0.")
        .def(
            "pdf",
            [](const Law& law, const DoubleArray& d, int workers) {
                // No test of F is made here. Whether a density exists for it is left to the
                // library, as is the opposite condition for pmf below.
                return each_entry(d, [&](const std::vector<double>& x) { return pdf(law, x, workers); });
            },
            py::arg("d"), py::arg("workers") = 1, "The density of D_n (a continuous F).")
        .def(
            "pmf",
            [](const Law& law, const DoubleArray& d, int workers) {
                return each_entry(d, [&](const std::vector<double>& x) { return pmf(law, x, workers); });
            },
            py::arg("d"), py::arg("workers") = 1, "P(D_n = d) (a purely discrete F).")
        .def(
            "log_sf",
            [](const Law& law, const DoubleArray& d, int workers) {
                // The logarithm comes from the library's own function; no logarithm is taken of
                // sf's result here.
                return each_entry(d, [&](const std::vector<double>& x) { return log_sf(law, x, workers); });
            },
            py::arg("d"), py::arg("workers") = 1)
        .def(
            "log_cdf",
            [](const Law& law, const DoubleArray& d, int workers) {
                return each_entry(d, [&](const std::vector<double>& x) { return log_cdf(law, x, workers); });
            },
            py::arg("d"), py::arg("workers") = 1)
        .def(
            "quantile",
            [rule_of](const Law& law, const DoubleArray& p, int workers, const py::object& rule) {
                // The rule is parsed before the entries are looked at, so a bad rule is reported
                // even for an empty array.
                const bandcore::QuantileRule chosen = rule_of(rule);
                return each_entry(p, [&](const std::vector<double>& x) { return quantile(law, x, workers, chosen); });
            },
            py::arg("p"), py::arg("workers") = 1, py::arg("rule") = "attained")
        .def(
            "isf",
            [rule_of](const Law& law, const DoubleArray& q, int workers, const py::object& rule) {
                const bandcore::QuantileRule chosen = rule_of(rule);
                // Takes the upper tail probability directly. Using quantile(1 - q) instead would
                // lose small levels: for q = 1e-20 the difference 1 - q rounds to exactly 1 in
                // double precision.
                return each_entry(q, [&](const std::vector<double>& x) { return isf(law, x, workers, chosen); });
            },
            py::arg("q"), py::arg("workers") = 1, py::arg("rule") = "attained")
        .def(
            "isf_details",
            [rule_of](const Law& law, const py::object& q, const py::object& rule) {
                // Takes one level and not an array, since the result is a struct. q goes through
                // number_argument, so a bad value is reported by name.
                const double level = number_argument(q, "q");
                const bandcore::QuantileRule chosen = rule_of(rule);
                // Besides the value it carries the probability actually reached. For a discrete F
                // that can lie below q, as the statistic takes only certain values.
                return interruptible([&] { return isf_details(law, level, chosen); });
            },
            py::arg("q"), py::arg("rule") = "attained", "isf(q) as a KsCriticalValue: with P(D_n >= value).")
        .def("__repr__", [](const Law& law) {
            // F is shown by its name alone, so the text does not depend on how much data the
            // distribution holds.
            return "KsDistribution(n=" + std::to_string(law.n()) + ", F='" + law.distribution().name() +
                   "', alternative='" + bandcore::to_string(law.alternative()) + "')";
        });
}
}  // namespace

void bind_ks(py::module_& m) {
    // Both limits are copied into the module as plain numbers, which lets Python code compare a
    // sample size with them before it calls.
    m.attr("max_ks_n") = bandcore::max_ks_n;
    m.attr("max_discrete_ks_n") = bandcore::max_discrete_ks_n;
    // The result classes go first, then the law, then the functions, so that the signatures
    // generated for the later ones can use the Python names of the earlier ones.
    bind_results(m);
    bind_ks_distribution(m);
    m.def(
        "ks_statistic",
        [](const DoubleArray& sample, const Distribution& F, const py::object& alternative) {
            // The statistic alone, without a p-value, so no law is evaluated and the call does not
            // go through interruptible.
            const bandcore::KsStatistic s =
                bandcore::ks_statistic(to_vector(sample), F, alternative_argument(alternative));
            return py::make_tuple(s.value, s.location, s.sign);
        },
        py::arg("sample"), py::arg("F"), py::arg("alternative") = "two-sided",
        "(D_n, location, sign) of a sample against F, left limits included (D_n+ for 'greater', D_n- for 'less').");
    m.def(
        "ks_asymptotic_sf",
        [](double n, const DoubleArray& d, const py::object& alternative) {
            // Parsed once, outside the function given to each_entry, since it handles a Python
            // object and is the same for every entry.
            const Alternative side = alternative_argument(alternative);
            return each_entry(d, [&](const std::vector<double>& x) {
                std::vector<double> out(x.size());
                // The library function takes one d at a time, so the loop supplies the vector form
                // that each_entry expects. For one side with n = 100 and d = 0.1 the exponent is
                // -2 * 100 * 0.01 = -2, which gives about 0.135.
                for (std::size_t i = 0; i < x.size(); ++i) out[i] = bandcore::ks_asymptotic_sf(n, x[i], side);
                return out;
            });
        },
        py::arg("n"), py::arg("d"), py::arg("alternative") = "two-sided",
        "P(D_n >= d) by the asymptotic law (Kolmogorov's for two-sided, exp(-2 n d^2) for one side), entrywise;\n"
        "n > 0 need not be whole.");
    // Turns the text into the library's value and back into its standard name. It uses the same
    // alternative_argument as the functions here, so what it accepts they accept too.
    m.def(
        "parse_alternative", [](const py::object& text) { return bandcore::to_string(alternative_argument(text)); },
        py::arg("alternative"), "The library's name of an alternative given in any of the forms it accepts.");
    // Returns None on success; the check shows only as an exception. It has to run on the raw
    // samples, before they are mapped to probabilities.
    m.def("require_finite_rows", &require_finite_rows, py::arg("samples"),
          "Raises ValueError when a value of a row of the 2-D array is infinite or NaN, naming it.");
    // The two arrays are matched by position, so values must hold F at the very entries of
    // samples.
    m.def("require_distribution_rows", &require_distribution_rows, py::arg("samples"), py::arg("values"),
          "Raises ValueError unless the values of a distribution function at each row lie in [0, 1] and do not "
          "decrease.");
    // Makes one Python object per row, which is convenient for a few rows. ks_test_rows_fields
    // runs the same tests and returns arrays for large batches.
    m.def("ks_test_rows", &ks_test_rows, py::arg("samples"), py::arg("F"), py::arg("workers") = 1,
          py::arg("alternative") = "two-sided", "A KsTestResult per row of a 2-D array (bandcore::ks_test_batch).");
    m.def("ks_test_rows_fields", &ks_test_rows_fields, py::arg("samples"), py::arg("F"), py::arg("workers") = 1,
          py::arg("alternative") = "two-sided",
          "The tests of the rows of a 2-D array as a dict of arrays (statistic, pvalue, location, sign,\n"
          "underflow) and lists (warnings, diagnostics).");
    // The Python name drops the suffix of the C++ function, but the input is still a matrix with
    // one sample per row, and the result is a list with one FitDiagnostics for each.
    m.def("continuous_support_diagnostics", &support_diagnostics_rows, py::arg("samples"), py::arg("low"),
          py::arg("high"), py::arg("workers") = 1,
          "Per row of a 2-D array, the support and tie findings against a continuous F with support [low, high],\n"
          "counted on the sample's scale.");
    m.def(
        "ks_band",
        [](int n, double d, const Distribution& F, const py::object& alternative) {
            // n and d are plain C++ types here, so pybind11 converts them and words the error for
            // a wrong type. The steps are computed directly, without interruptible.
            const bandcore::BoundarySteps steps = bandcore::ks_band(n, d, F, alternative_argument(alternative));
            return py::make_tuple(to_array(steps.g_steps), to_array(steps.h_steps));
        },
        py::arg("n"), py::arg("d"), py::arg("F"), py::arg("alternative") = "two-sided",
        "The (g_steps, h_steps) of the band F_n within d of F (one side of it for 'less' or 'greater').");
    m.def(
        "ks_critical_value",
        [](const py::object& n, const py::object& alpha, const Distribution& F, const py::object& alternative) {
            // Each argument is converted in its own statement, so the order of the checks is
            // fixed: n, then alpha, then the alternative. The names in the messages match the
            // Python keywords.
            const int size = int_argument(n, "n");
            const double level = number_argument(alpha, "alpha");
            const Alternative side = alternative_argument(alternative);
            // For an F with atoms the statistic may have no value rare enough for alpha. The
            // result then holds +inf and its attainable flag is False, so no exception marks this
            // case.
            return interruptible([&] { return bandcore::ks_critical_value(size, level, F, side); });
        },
        py::arg("n"), py::arg("alpha"), py::arg("F"), py::arg("alternative") = "two-sided",
        "The smallest d with P(D_n >= d) <= alpha, as a KsCriticalValue.");
    m.def(
        "ks_confidence_band",
        [](const DoubleArray& sample, const py::object& alpha) {
            const std::vector<double> values = to_vector(sample);
            const double level = number_argument(alpha, "alpha");
            // No F is passed, because for a continuous F the law of D_n does not depend on which
            // one it is. The half-width thus follows from the sample size and alpha alone.
            return interruptible([&] { return bandcore::ks_confidence_band(values, level); });
        },
        py::arg("sample"), py::arg("alpha"), "The exact simultaneous 1 - alpha band for a continuous F.");
    m.def(
        "ks_power",
        [](const py::object& n, const py::object& d, const Distribution& F, const Distribution& G,
           const py::object& alternative) {
            const int size = int_argument(n, "n");
            const double distance = number_argument(d, "d");
            const Alternative side = alternative_argument(alternative);
            // F is the distribution the statistic is measured against and G the one the samples
            // come from. They have the same type, so the compiler would not notice a swap. With G
            // equal to F the result is the chance of exceeding d under F, the level of the test.
            return interruptible([&] { return bandcore::ks_power(size, distance, F, G, side); });
        },
        py::arg("n"), py::arg("d"), py::arg("F"), py::arg("G"), py::arg("alternative") = "two-sided",
        "P(D_n(F) >= d) for n samples from G.");
    m.def(
        "fit_distribution",
        [](const py::object& family, const DoubleArray& sample) {
            // The family is text that may carry leading parameters, such as binomial:10, and it is
            // the library that takes it apart.
            return bandcore::fit_distribution(text_argument(family, "family"), to_vector(sample));
        },
        py::arg("family"), py::arg("sample"), "The maximum-likelihood fit of a family, as a FittedDistribution.");
    m.def(
        "bootstrap_ks_test",
        [](const DoubleArray& sample, const py::object& family, int replicates, std::uint64_t seed, int workers) {
            // The seed is an unsigned 64-bit number, so pybind11 refuses a negative one with a
            // TypeError before this body runs. replicates, seed and workers have no defaults,
            // which leaves the choice to the Python caller.
            const std::vector<double> values = to_vector(sample);
            const std::string name = text_argument(family, "family");
            // The family is refitted by the library as part of the test, so the caller passes its
            // name and not a finished FittedDistribution.
            return interruptible([&] { return bandcore::bootstrap_ks_test(values, name, replicates, seed, workers); });
        },
        py::arg("sample"), py::arg("family"), py::arg("replicates"), py::arg("seed"), py::arg("workers"),
        "The parametric-bootstrap KS test of a sample against its fitted family, as a BootstrapKsTest.");
    // The list is returned by value and converted to new Family objects at each call, so changing
    // the list in Python does not affect the library.
    m.def(
        "families", [] { return bandcore::families(); }, "Every family Distribution.parse knows, as Family objects.");
    // Returns the text without printing it, so the caller decides where it goes. indent is passed
    // on as it is, with 2 as the default.
    m.def(
        "families_help", [](int indent) { return bandcore::families_help(indent); }, py::arg("indent") = 2,
        "The families and the other forms of a distribution, one line each.");
}

}  // namespace bandcore_python
