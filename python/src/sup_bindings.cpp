// The sup statistics (higher criticism, Berk-Jones, reversed Berk-Jones, Renyi): the test of a
// sample, the law's tails and critical value, the power, with the library's result struct as
// a read-only class. Statistics, alternatives and rules arrive as strings and are parsed by
// the library; a range arrives as None or (a, b).

#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/ks_distribution.hpp>
#include <bandcore/sup_statistics.hpp>

#include "bindings.hpp"

namespace bandcore_python {

using bandcore::Distribution;

namespace {
std::optional<bandcore::SupRange> to_range(const std::optional<std::pair<double, double>>& range) {
    if (!range) return std::nullopt;
    return bandcore::SupRange{range->first, range->second};
}

bandcore::SupBandStatistic statistic_of(const std::string& statistic, const std::string& alternative,
                                        const std::optional<std::pair<double, double>>& range) {
    return bandcore::SupBandStatistic(bandcore::parse_sup_statistic(statistic),
                                      bandcore::parse_alternative(alternative), to_range(range));
}
}  // namespace

void bind_sup(py::module_& m) {
    py::class_<bandcore::SupTestResult>(m, "SupTestResult", "The exact test of a sample by a sup statistic.")
        .def_property_readonly("statistic_name",
                               [](const bandcore::SupTestResult& r) {
                                   // The library's one name of the statistic and side ("bj-"), as bandprob's.
                                   return bandcore::SupBandStatistic(r.statistic, r.alternative).name();
                               })
        .def_property_readonly("alternative",
                               [](const bandcore::SupTestResult& r) { return bandcore::to_string(r.alternative); })
        .def_property_readonly(
            "range", [](const bandcore::SupTestResult& r) { return py::make_tuple(r.range.lower, r.range.upper); })
        .def_readonly("n", &bandcore::SupTestResult::n)
        .def_readonly("statistic", &bandcore::SupTestResult::value)
        .def_readonly("location", &bandcore::SupTestResult::location)
        .def_readonly("level", &bandcore::SupTestResult::level)
        .def_readonly("sign", &bandcore::SupTestResult::sign)
        .def_readonly("pvalue", &bandcore::SupTestResult::pvalue)
        .def_readonly("diagnostics", &bandcore::SupTestResult::diagnostics)
        .def_property_readonly("warnings",
                               [](const bandcore::SupTestResult& r) { return py::tuple(py::cast(r.warnings)); })
        .def_readonly("underflow", &bandcore::SupTestResult::underflow);

    m.def(
        "sup_statistic_name",
        [](const std::string& statistic, const std::string& alternative) {
            return statistic_of(statistic, alternative, std::nullopt).name();
        },
        py::arg("statistic"), py::arg("alternative") = "two-sided",
        "The library's name of a sup statistic with its side: 'bj', 'bj+', 'bj-', ...");
    m.def(
        "sup_test",
        [](const DoubleArray& sample, const Distribution& F, const std::string& statistic,
           const std::string& alternative, const std::optional<std::pair<double, double>>& range) {
            const std::vector<double> values = to_vector(sample);
            const bandcore::SupStatistic which = bandcore::parse_sup_statistic(statistic);
            const bandcore::Alternative side = bandcore::parse_alternative(alternative);
            return interruptible([&] { return bandcore::sup_test(values, F, which, side, to_range(range)); });
        },
        py::arg("sample"), py::arg("F"), py::arg("statistic"), py::arg("alternative") = "two-sided",
        py::arg("range") = py::none(), "bandcore::sup_test: the statistic, where it is attained, its exact p-value.");
    m.def(
        "sup_test_rows",
        [](const DoubleArray& samples, const Distribution& F, const std::string& statistic,
           const std::string& alternative, const std::optional<std::pair<double, double>>& range, int workers) {
            const std::vector<std::vector<double>> rows = to_rows(samples);
            const bandcore::SupStatistic which = bandcore::parse_sup_statistic(statistic);
            const bandcore::Alternative side = bandcore::parse_alternative(alternative);
            return interruptible(
                [&] { return bandcore::sup_test_batch(rows, F, which, workers, side, to_range(range)); });
        },
        py::arg("samples"), py::arg("F"), py::arg("statistic"), py::arg("alternative") = "two-sided",
        py::arg("range") = py::none(), py::arg("workers") = 1,
        "A SupTestResult per row of a 2-D array (bandcore::sup_test_batch: rows with equal statistics share one "
        "band).");
    m.def(
        "sup_sf_cdf",
        [](const py::object& n, double t, const Distribution& F, const std::string& statistic,
           const std::string& alternative, const std::optional<std::pair<double, double>>& range) {
            const bandcore::SupDistribution law(int_argument(n, "n"), statistic_of(statistic, alternative, range), F);
            const bandcore::KsProbabilities p = interruptible([&] { return bandcore::sf_cdf(law, t); });
            return py::make_tuple(p.sf, p.cdf);
        },
        py::arg("n"), py::arg("t"), py::arg("F"), py::arg("statistic"), py::arg("alternative") = "two-sided",
        py::arg("range") = py::none(), "(P(T >= t), P(T < t)) for n samples from F.");
    m.def(
        "sup_critical_value",
        [](const py::object& n, double alpha, const Distribution& F, const std::string& statistic,
           const std::string& alternative, const std::optional<std::pair<double, double>>& range,
           const std::string& rule) {
            const bandcore::SupDistribution law(int_argument(n, "n"), statistic_of(statistic, alternative, range), F);
            const bandcore::QuantileRule quantile_rule = bandcore::parse_quantile_rule(rule);
            return interruptible([&] { return bandcore::isf_details(law, alpha, quantile_rule); });
        },
        py::arg("n"), py::arg("alpha"), py::arg("F"), py::arg("statistic"), py::arg("alternative") = "two-sided",
        py::arg("range") = py::none(), py::arg("rule") = "attained",
        "The smallest t with P(T >= t) <= alpha, as a KsCriticalValue.");
    m.def(
        "sup_power",
        [](const py::object& n, double t, const Distribution& F, const Distribution& G, const std::string& statistic,
           const std::string& alternative, const std::optional<std::pair<double, double>>& range) {
            const int size = int_argument(n, "n");
            const bandcore::SupBandStatistic band = statistic_of(statistic, alternative, range);
            return interruptible([&] { return bandcore::sup_power(size, t, band, F, G); });
        },
        py::arg("n"), py::arg("t"), py::arg("F"), py::arg("G"), py::arg("statistic"),
        py::arg("alternative") = "two-sided", py::arg("range") = py::none(), "P(T(F) >= t) for n samples from G.");
}

}  // namespace bandcore_python
