// The sup statistics (higher criticism, Berk-Jones, reversed Berk-Jones, Renyi): the test of a
// sample, the law's tails and critical value, the power, with the library's result struct as
// a read-only class. Statistics, alternatives and rules arrive as strings and are parsed by
// the library; a range arrives as None or a sequence of numbers, which the library takes as
// (a, b) or refuses.

#include <pybind11/stl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/ks_distribution.hpp>
#include <bandcore/statistic_registry.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/test_result.hpp>

#include "bindings.hpp"

namespace bandcore_python {

using bandcore::Distribution;

namespace {
// None for the library's default, or a sequence of numbers (a, b): how many is the library's rule.
std::optional<bandcore::SupRange> range_argument(const py::handle& range) {
    // None is kept apart from an empty sequence: it gives an empty optional, while () goes on as a
    // vector of length zero for sup_range_of to judge.
    if (range.is_none()) return std::nullopt;
    // A Python str also satisfies the sequence protocol, so it is excluded by hand; otherwise "ab"
    // would be walked character by character instead of getting the TypeError below.
    const bool sequence = py::isinstance<py::sequence>(range) && !PyUnicode_Check(range.ptr());
    // Sets and generators are iterable but pass neither check, so they are refused here rather
    // than consumed. A zero-dimensional array does pass, and fails later when the loop asks it for
    // an iterator.
    if (!sequence && !py::isinstance<py::array>(range)) {
        throw py::type_error("range must be None or two numbers (a, b), not " + type_name(range));
    }
    // The number of ends is deliberately not checked here: (0.1, 0.5) yields a vector of two,
    // (0.1,) a vector of one, and both reach sup_range_of, which holds the rule on length.
    std::vector<double> ends;
    for (const py::handle end : range) ends.push_back(number_argument(end, "range"));
    return bandcore::sup_range_of(ends);
}

// Two steps that can each raise: text_argument turns the Python object into text, naming the
// "statistic" argument, then the library's parser maps that text to its enum value.
bandcore::SupStatistic statistic_argument(const py::handle& statistic) {
    return bandcore::parse_sup_statistic(text_argument(statistic, "statistic"));
}

// Bundles statistic, side and range into the one object that the tail, critical value and power
// functions take. The two test functions pass the three pieces separately instead.
bandcore::SupBandStatistic statistic_of(const py::handle& statistic, const py::handle& alternative,
                                        const py::handle& range) {
    // C++ leaves the order in which these constructor arguments are evaluated unspecified, so when
    // several of them are bad, which one is reported first must not be relied on.
    return bandcore::SupBandStatistic(statistic_argument(statistic), alternative_argument(alternative),
                                      range_argument(range));
}
}  // namespace

// Registers two read-only classes and then the functions. Distribution is used in the signatures
// but not registered here, so another bind function has to do that before these functions can be
// called. The functions share a pattern: convert each Python object to a C++ value first, then
// hand interruptible a lambda that works on C++ values alone. Keep Python access out of those
// lambdas when adding a function.
void bind_sup(py::module_& m) {
    // No constructor is bound, so Python code gets instances only from the test functions below.
    // The range ends are read directly, not through an optional, so a test called with range=None
    // still reports two numbers. Warnings are rebuilt as a tuple at each read, so callers cannot
    // mistake them for a list whose edits reach the result.
    py::class_<bandcore::SupTestResult>(m, "SupTestResult", "The exact test of a sample by a sup statistic.")
        .def_property_readonly("statistic_name",
                               [](const bandcore::SupTestResult& r) {
                                   // The library's one name of the statistic and side ("bj-"), as bandprob's.
                                   return bandcore::SupBandStatistic(r.sup_statistic, r.alternative).name();
                               })
        .def_property_readonly("alternative",
                               [](const bandcore::SupTestResult& r) { return bandcore::to_string(r.alternative); })
        .def_property_readonly(
            "range", [](const bandcore::SupTestResult& r) { return py::make_tuple(r.range.lower, r.range.upper); })
        .def_readonly("n", &bandcore::SupTestResult::n)
        .def_readonly("statistic", &bandcore::SupTestResult::statistic)
        .def_readonly("location", &bandcore::SupTestResult::location)
        .def_readonly("level", &bandcore::SupTestResult::level)
        .def_readonly("sign", &bandcore::SupTestResult::sign)
        .def_readonly("pvalue", &bandcore::SupTestResult::pvalue)
        .def_readonly("diagnostics", &bandcore::SupTestResult::diagnostics)
        .def_property_readonly("warnings",
                               [](const bandcore::SupTestResult& r) { return py::tuple(py::cast(r.warnings)); })
        .def_readonly("underflow", &bandcore::SupTestResult::underflow);

    // Describes one registry entry, again without a constructor. The optional sup member is
    // exposed only as a bool telling whether it is set, so its C++ value needs no Python
    // counterpart.
    py::class_<bandcore::StatisticEntry>(m, "Statistic", "A one-sample statistic of the library's registry.")
        .def_readonly("name", &bandcore::StatisticEntry::name)
        .def_readonly("title", &bandcore::StatisticEntry::title)
        .def_readonly("local_value", &bandcore::StatisticEntry::local_value)
        .def_readonly("description", &bandcore::StatisticEntry::description)
        .def_property_readonly("sides", [](const bandcore::StatisticEntry& e) { return py::tuple(py::cast(e.sides)); })
        .def_readonly("default_range", &bandcore::StatisticEntry::default_range)
        .def_readonly("has_law", &bandcore::StatisticEntry::has_law)
        .def_readonly("has_power", &bandcore::StatisticEntry::has_power)
        .def_readonly("has_batch", &bandcore::StatisticEntry::has_batch)
        .def_property_readonly(
            "sup", [](const bandcore::StatisticEntry& e) { return e.sup.has_value(); },
            "a sup statistic beyond KS (sup_test's statistic=)")
        .def("__repr__", [](const bandcore::StatisticEntry& e) { return "Statistic('" + e.name + "')"; });
    // The lambda's deduced return type drops any reference, so Python receives its own list, and
    // changing that list leaves the registry alone.
    m.def(
        "statistics", [] { return bandcore::statistic_entries(); },
        "Every one-sample statistic of the library's registry, ks first.");
    m.def(
        "underflow_sentence", [] { return std::string(bandcore::underflow_sentence()); },
        "The sentence for a result whose p-value underflowed.");

    m.def(
        "sup_statistic_name",
        [](const py::object& statistic, const py::object& alternative) {
            // No range is passed, since only the statistic and its side are asked for;
            // statistic_name on a result builds its name in the same way.
            return bandcore::SupBandStatistic(statistic_argument(statistic), alternative_argument(alternative)).name();
        },
        py::arg("statistic"), py::arg("alternative") = "two-sided",
        "The library's name of a sup statistic with its side: 'bj', 'bj+', 'bj-', ...");
    m.def(
        "sup_test",
        [](const DoubleArray& sample, const Distribution& F, const py::object& statistic, const py::object& alternative,
           const py::object& range) {
            // The sample is copied into a vector before the computation, so the lambda below does
            // not read the NumPy buffer. The named locals also fix the order of checks: sample,
            // statistic, alternative, range.
            const std::vector<double> values = to_vector(sample);
            const bandcore::SupStatistic which = statistic_argument(statistic);
            const bandcore::Alternative side = alternative_argument(alternative);
            const std::optional<bandcore::SupRange> ends = range_argument(range);
            return interruptible([&] { return bandcore::sup_test(values, F, which, side, ends); });
        },
        py::arg("sample"), py::arg("F"), py::arg("statistic"), py::arg("alternative") = "two-sided",
        py::arg("range") = py::none(), "bandcore::sup_test: the statistic, where it is attained, its exact p-value.");
    m.def(
        "sup_test_rows",
        [](const DoubleArray& samples, const Distribution& F, const py::object& statistic,
           const py::object& alternative, const py::object& range, int workers) {
            const std::vector<std::vector<double>> rows = to_rows(samples);
            const bandcore::SupStatistic which = statistic_argument(statistic);
            const bandcore::Alternative side = alternative_argument(alternative);
            const std::optional<bandcore::SupRange> ends = range_argument(range);
            // The library takes workers before the side and range, whereas the Python signature
            // puts it last.
            return interruptible([&] { return bandcore::sup_test_batch(rows, F, which, workers, side, ends); });
        },
        py::arg("samples"), py::arg("F"), py::arg("statistic"), py::arg("alternative") = "two-sided",
        py::arg("range") = py::none(), py::arg("workers") = 1,
        "A SupTestResult per row of a 2-D array (bandcore::sup_test_batch: rows with equal statistics share one "
        "band).");
    m.def(
        "sup_range",
        [](const py::object& range) -> py::object {
            // Runs the same conversion as the tests, so Python code can check or normalise a range
            // without computing anything: a list [0.1, 0.5] that the library accepts comes back as
            // the tuple (0.1, 0.5). The lambda's explicit return type is needed because its
            // branches yield None and a tuple.
            const std::optional<bandcore::SupRange> ends = range_argument(range);
            if (!ends) return py::none();
            return py::make_tuple(ends->lower, ends->upper);
        },
        py::arg("range"), "None, or (a, b) from a sequence of two numbers, as the library takes a range.");
    m.def(
        "sup_sf",
        [](const py::object& n, const DoubleArray& t, const Distribution& F, const py::object& statistic,
           const py::object& alternative, const py::object& range, int workers) {
            const int size = int_argument(n, "n");
            const bandcore::SupBandStatistic band = statistic_of(statistic, alternative, range);
            // Flattens t whatever its number of dimensions. This reads t.size() consecutive
            // doubles, so it depends on DoubleArray holding its data contiguously.
            const std::vector<double> in(t.data(), t.data() + t.size());
            const std::vector<double> out =
                interruptible([&] { return bandcore::sup_sf_batch(size, in, F, band, workers); });
            // The result takes t's shape and is laid out in C order, so the flat values fall back
            // into place: for t of shape (2, 3), out[4] becomes result[1, 1]. A zero-dimensional t
            // gives an empty shape, hence an array holding one value. The copy relies on out
            // having one value per entry of t.
            py::array_t<double> result(std::vector<py::ssize_t>(t.shape(), t.shape() + t.ndim()));
            std::copy(out.begin(), out.end(), result.mutable_data());
            return result;
        },
        py::arg("n"), py::arg("t"), py::arg("F"), py::arg("statistic"), py::arg("alternative") = "two-sided",
        py::arg("range") = py::none(), py::arg("workers") = 1,
        "P(T >= t) for n samples from F, entrywise over an array of t (bandcore::sup_sf_batch).");
    m.def(
        "sup_critical_value",
        [](const py::object& n, const py::object& alpha, const Distribution& F, const py::object& statistic,
           const py::object& alternative, const py::object& range, const py::object& rule) {
            const int size = int_argument(n, "n");
            const bandcore::SupBandStatistic band = statistic_of(statistic, alternative, range);
            const double level = number_argument(alpha, "alpha");
            const bandcore::QuantileRule quantile_rule = bandcore::parse_quantile_rule(text_argument(rule, "rule"));
            // The band comes before F here, while sup_sf_batch takes F before the band.
            return interruptible([&] { return bandcore::sup_critical_value(size, level, band, F, quantile_rule); });
        },
        py::arg("n"), py::arg("alpha"), py::arg("F"), py::arg("statistic"), py::arg("alternative") = "two-sided",
        py::arg("range") = py::none(), py::arg("rule") = "attained",
        "The smallest t with P(T >= t) <= alpha, as a KsCriticalValue.");
    m.def(
        "sup_power",
        [](const py::object& n, const py::object& t, const Distribution& F, const Distribution& G,
           const py::object& statistic, const py::object& alternative, const py::object& range) {
            const int size = int_argument(n, "n");
            const bandcore::SupBandStatistic band = statistic_of(statistic, alternative, range);
            const double threshold = number_argument(t, "t");
            // F is the distribution the statistic is computed against and G the one the samples
            // come from; both have the same type, so swapping them would compile and answer a
            // different question. Unlike sup_sf, t is a single number here.
            return interruptible([&] { return bandcore::sup_power(size, threshold, band, F, G); });
        },
        py::arg("n"), py::arg("t"), py::arg("F"), py::arg("G"), py::arg("statistic"),
        py::arg("alternative") = "two-sided", py::arg("range") = py::none(), "P(T(F) >= t) for n samples from G.");
}

}  // namespace bandcore_python
