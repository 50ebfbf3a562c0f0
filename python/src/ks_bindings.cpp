// The Kolmogorov-Smirnov layer: statistic, exact tail probabilities, and the batch test over
// the rows of a matrix on several threads with the GIL released.

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <bandcore/ks.hpp>

#include "bindings.hpp"

namespace bandcore_python {

using bandcore::Distribution;

namespace {
// The statistic and p-value of every row of a (rows, n) matrix. The engine and the
// distribution are thread-safe; every row writes only its own entries.
py::tuple ks_test_rows(const DoubleArray& samples, const Distribution& F, int workers) {
    if (samples.ndim() != 2) throw std::invalid_argument("expected a two-dimensional array (one sample per row)");
    const py::ssize_t rows = samples.shape(0), n = samples.shape(1);
    if (n == 0) throw std::invalid_argument("the sample is empty");
    py::array_t<double> statistic(rows), pvalue(rows), location(rows);
    py::array_t<int> sign(rows);
    double* statistic_out = statistic.mutable_data();
    double* pvalue_out = pvalue.mutable_data();
    double* location_out = location.mutable_data();
    int* sign_out = sign.mutable_data();
    const double* data = samples.data();
    {
        const py::gil_scoped_release release;
        parallel_for(static_cast<std::size_t>(rows), workers, [&](std::size_t row) {
            const double* begin = data + row * static_cast<std::size_t>(n);
            const bandcore::KsTestResult result = bandcore::ks_test(std::vector<double>(begin, begin + n), F);
            statistic_out[row] = result.statistic;
            pvalue_out[row] = result.pvalue;
            location_out[row] = result.location;
            sign_out[row] = result.sign;
        });
    }
    return py::make_tuple(statistic, pvalue, location, sign);
}

// P(D_n >= d) and P(D_n < d) for every d of an array (any shape), on several threads.
py::tuple ks_sf_cdf_array(int n, const DoubleArray& d, const Distribution& F, int workers) {
    std::vector<py::ssize_t> shape(d.shape(), d.shape() + d.ndim());
    py::array_t<double> sf(shape), cdf(shape);
    double* sf_out = sf.mutable_data();
    double* cdf_out = cdf.mutable_data();
    const double* values = d.data();
    {
        const py::gil_scoped_release release;
        parallel_for(static_cast<std::size_t>(d.size()), workers, [&](std::size_t i) {
            const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(n, values[i], F);
            sf_out[i] = both.sf;
            cdf_out[i] = both.cdf;
        });
    }
    return py::make_tuple(sf, cdf);
}
}  // namespace

void bind_ks(py::module_& m) {
    m.attr("max_ks_n") = bandcore::max_ks_n;
    m.def(
        "ks_statistic",
        [](const DoubleArray& sample, const Distribution& F) {
            const bandcore::KsStatistic s = bandcore::ks_statistic(to_vector(sample), F);
            return py::make_tuple(s.value, s.location, s.sign);
        },
        py::arg("sample"), py::arg("F"), "(D_n, location, sign) of a sample against F, left limits included.");
    m.def("ks_test_rows", &ks_test_rows, py::arg("samples"), py::arg("F"), py::arg("workers") = 1,
          "(statistic, pvalue, location, sign) arrays, one entry per row of a 2-D array.");
    m.def("ks_sf_cdf", &ks_sf_cdf_array, py::arg("n"), py::arg("d"), py::arg("F"), py::arg("workers") = 1,
          "(P(D_n >= d), P(D_n < d)) for an array of d.");
    m.def(
        "ks_band",
        [](int n, double d, const Distribution& F) {
            const bandcore::BoundarySteps steps = bandcore::ks_band(n, d, F);
            return py::make_tuple(
                py::array_t<double>(static_cast<py::ssize_t>(steps.g_steps.size()), steps.g_steps.data()),
                py::array_t<double>(static_cast<py::ssize_t>(steps.h_steps.size()), steps.h_steps.data()));
        },
        py::arg("n"), py::arg("d"), py::arg("F"), "The (g_steps, h_steps) of the band F_n within d of F.");
}

}  // namespace bandcore_python
