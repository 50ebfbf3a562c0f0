// The Kolmogorov-Smirnov layer: statistic, exact tail probabilities, critical values, the
// confidence band, the exact power, and the batch test over the rows of a matrix on several
// threads with the GIL released. Every call that may run long goes through interruptible, so
// that Ctrl-C stops it. Alternatives arrive as scipy's strings ("two-sided", "less",
// "greater") and are parsed by the library.

#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <bandcore/estimation.hpp>
#include <bandcore/ks.hpp>

#include "bindings.hpp"

namespace bandcore_python {

using bandcore::Alternative;
using bandcore::Distribution;

namespace {
py::array_t<double> to_array(const std::vector<double>& values) {
    return py::array_t<double>(static_cast<py::ssize_t>(values.size()), values.data());
}

// The library's rule on sample values (finite numbers), row by row, before the Python side
// transforms a sample onto the probability scale (where -inf would become a finite 0).
void require_finite_rows(const DoubleArray& samples) {
    if (samples.ndim() != 2) throw std::invalid_argument("expected a two-dimensional array (one sample per row)");
    const auto rows = static_cast<std::size_t>(samples.shape(0)), n = static_cast<std::size_t>(samples.shape(1));
    const double* data = samples.data();
    for (std::size_t row = 0; row < rows; ++row) {
        try {
            bandcore::require_finite_sample(std::vector<double>(data + row * n, data + (row + 1) * n));
        } catch (const std::invalid_argument& e) {
            if (rows == 1) throw;
            throw std::invalid_argument("sample " + std::to_string(row + 1) + " of " + std::to_string(rows) + ": " +
                                        e.what());
        }
    }
}

// The statistic, p-value, underflow flag and fit warnings of every row of a (rows, n) matrix.
// The engine and the distribution are thread-safe; every row writes only its own entries.
py::tuple ks_test_rows(const DoubleArray& samples, const Distribution& F, int workers, const std::string& alternative) {
    if (samples.ndim() != 2) throw std::invalid_argument("expected a two-dimensional array (one sample per row)");
    const Alternative side = bandcore::parse_alternative(alternative);
    const py::ssize_t rows = samples.shape(0), n = samples.shape(1);
    if (n == 0) throw std::invalid_argument("the sample is empty");
    py::array_t<double> statistic(rows), pvalue(rows), location(rows);
    py::array_t<int> sign(rows);
    py::array_t<bool> underflow(rows);
    std::vector<std::vector<std::string>> warnings(static_cast<std::size_t>(rows));
    double* statistic_out = statistic.mutable_data();
    double* pvalue_out = pvalue.mutable_data();
    double* location_out = location.mutable_data();
    int* sign_out = sign.mutable_data();
    bool* underflow_out = underflow.mutable_data();
    const double* data = samples.data();
    interruptible([&] {
        parallel_for(static_cast<std::size_t>(rows), workers, [&](std::size_t row) {
            const double* begin = data + row * static_cast<std::size_t>(n);
            bandcore::KsTestResult result = bandcore::ks_test(std::vector<double>(begin, begin + n), F, side);
            statistic_out[row] = result.statistic;
            pvalue_out[row] = result.pvalue;
            location_out[row] = result.location;
            sign_out[row] = result.sign;
            underflow_out[row] = result.underflow;
            warnings[row] = std::move(result.warnings);
        });
    });
    return py::make_tuple(statistic, pvalue, location, sign, underflow, warnings);
}

// P(D_n >= d) and P(D_n < d) for every d of an array (any shape), on several threads.
py::tuple ks_sf_cdf_array(int n, const DoubleArray& d, const Distribution& F, int workers,
                          const std::string& alternative) {
    const Alternative side = bandcore::parse_alternative(alternative);
    std::vector<py::ssize_t> shape(d.shape(), d.shape() + d.ndim());
    py::array_t<double> sf(shape), cdf(shape);
    double* sf_out = sf.mutable_data();
    double* cdf_out = cdf.mutable_data();
    const double* values = d.data();
    interruptible([&] {
        parallel_for(static_cast<std::size_t>(d.size()), workers, [&](std::size_t i) {
            const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(n, values[i], F, side);
            sf_out[i] = both.sf;
            cdf_out[i] = both.cdf;
        });
    });
    return py::make_tuple(sf, cdf);
}

py::dict critical_value(int n, double alpha, const Distribution& F, const std::string& alternative) {
    const Alternative side = bandcore::parse_alternative(alternative);
    const bandcore::KsCriticalValue c = interruptible([&] { return bandcore::ks_critical_value(n, alpha, F, side); });
    py::dict out;
    out["value"] = c.value;
    out["probability"] = c.probability;
    out["discrete"] = c.discrete;
    out["attainable"] = c.attainable;
    out["description"] = c.description;
    return out;
}

py::dict confidence_band(const DoubleArray& sample, double alpha) {
    const std::vector<double> values = to_vector(sample);
    const bandcore::KsConfidenceBand band = interruptible([&] { return bandcore::ks_confidence_band(values, alpha); });
    py::dict out;
    out["alpha"] = band.alpha;
    out["d"] = band.d;
    out["upper_below_first"] = band.upper_below_first;
    out["x"] = to_array(band.x);
    out["ecdf"] = to_array(band.ecdf);
    out["lower"] = to_array(band.lower);
    out["upper"] = to_array(band.upper);
    return out;
}

py::dict fitted(const bandcore::FittedDistribution& fit) {
    py::dict out;
    out["family"] = fit.family;
    out["parameters"] = fit.parameters;
    out["spec"] = fit.spec;
    out["distribution"] = fit.distribution;
    return out;
}

py::dict bootstrap(const DoubleArray& sample, const std::string& family, int replicates, std::uint64_t seed,
                   int workers) {
    const std::vector<double> values = to_vector(sample);
    const bandcore::BootstrapKsTest result =
        interruptible([&] { return bandcore::bootstrap_ks_test(values, family, replicates, seed, workers); });
    py::dict out;
    out["fit"] = fitted(result.fit);
    out["statistic"] = result.statistic;
    out["pvalue"] = result.pvalue;
    out["standard_error"] = result.standard_error;
    out["replicates"] = result.replicates;
    out["seed"] = result.seed;
    return out;
}
}  // namespace

void bind_ks(py::module_& m) {
    m.attr("max_ks_n") = bandcore::max_ks_n;
    m.def(
        "ks_statistic",
        [](const DoubleArray& sample, const Distribution& F, const std::string& alternative) {
            const bandcore::KsStatistic s =
                bandcore::ks_statistic(to_vector(sample), F, bandcore::parse_alternative(alternative));
            return py::make_tuple(s.value, s.location, s.sign);
        },
        py::arg("sample"), py::arg("F"), py::arg("alternative") = "two-sided",
        "(D_n, location, sign) of a sample against F, left limits included (D_n+ for 'greater', D_n- for 'less').");
    m.def("require_finite_rows", &require_finite_rows, py::arg("samples"),
          "Raises ValueError when a value of a row of the 2-D array is infinite or NaN, naming it.");
    m.def("ks_test_rows", &ks_test_rows, py::arg("samples"), py::arg("F"), py::arg("workers") = 1,
          py::arg("alternative") = "two-sided",
          "(statistic, pvalue, location, sign, underflow, warnings), one entry per row of a 2-D array.");
    m.def("ks_sf_cdf", &ks_sf_cdf_array, py::arg("n"), py::arg("d"), py::arg("F"), py::arg("workers") = 1,
          py::arg("alternative") = "two-sided", "(P(D_n >= d), P(D_n < d)) for an array of d.");
    m.def(
        "ks_band",
        [](int n, double d, const Distribution& F, const std::string& alternative) {
            const bandcore::BoundarySteps steps = bandcore::ks_band(n, d, F, bandcore::parse_alternative(alternative));
            return py::make_tuple(to_array(steps.g_steps), to_array(steps.h_steps));
        },
        py::arg("n"), py::arg("d"), py::arg("F"), py::arg("alternative") = "two-sided",
        "The (g_steps, h_steps) of the band F_n within d of F (one side of it for 'less' or 'greater').");
    m.def("ks_critical_value", &critical_value, py::arg("n"), py::arg("alpha"), py::arg("F"),
          py::arg("alternative") = "two-sided",
          "The smallest d with P(D_n >= d) <= alpha, as a dict (value, probability, discrete, attainable, "
          "description).");
    m.def("ks_confidence_band", &confidence_band, py::arg("sample"), py::arg("alpha"),
          "The exact simultaneous 1 - alpha band for a continuous F, as a dict of its step table.");
    m.def(
        "ks_power",
        [](int n, double d, const Distribution& F, const Distribution& G, const std::string& alternative) {
            const Alternative side = bandcore::parse_alternative(alternative);
            return interruptible([&] { return bandcore::ks_power(n, d, F, G, side); });
        },
        py::arg("n"), py::arg("d"), py::arg("F"), py::arg("G"), py::arg("alternative") = "two-sided",
        "P(D_n(F) >= d) for n samples from G.");
    m.def(
        "fit_distribution",
        [](const std::string& family, const DoubleArray& sample) {
            return fitted(bandcore::fit_distribution(family, to_vector(sample)));
        },
        py::arg("family"), py::arg("sample"), "The maximum-likelihood fit of a family, as a dict.");
    m.attr("fittable_families") = bandcore::fittable_families();
    m.def("bootstrap_ks_test", &bootstrap, py::arg("sample"), py::arg("family"), py::arg("replicates"), py::arg("seed"),
          py::arg("workers"), "The parametric-bootstrap KS test of a sample against its fitted family, as a dict.");
}

}  // namespace bandcore_python
