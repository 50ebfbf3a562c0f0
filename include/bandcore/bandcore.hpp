#ifndef BANDCORE_BANDCORE_HPP
#define BANDCORE_BANDCORE_HPP

// The whole public interface of libbandcore.

#include <bandcore/band_statistic.hpp>
#include <bandcore/bandcore_version.hpp>
#include <bandcore/batch.hpp>
#include <bandcore/boundary_crossing.hpp>
#include <bandcore/boundary_file_writer.hpp>
#include <bandcore/boundary_functions_file.hpp>
#include <bandcore/cancel.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ell_2samp.hpp>
#include <bandcore/ell_band.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/families.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/function_distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>
#include <bandcore/ks_asymptotic.hpp>
#include <bandcore/ks_counts.hpp>
#include <bandcore/ks_distribution.hpp>
#include <bandcore/missing_values.hpp>
#include <bandcore/one_sided_noncrossing_probability.hpp>
#include <bandcore/one_sided_noncrossing_probability_n2.hpp>
#include <bandcore/one_sided_noncrossing_probability_n2logn.hpp>
#include <bandcore/sample_file.hpp>
#include <bandcore/sample_table.hpp>
#include <bandcore/sbc.hpp>
#include <bandcore/statistic_distribution.hpp>
#include <bandcore/statistic_registry.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/test_result.hpp>
#include <bandcore/text_conversions.hpp>
#include <bandcore/two_sample.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>
#include <bandcore/value_counts.hpp>
#include <bandcore/workers.hpp>

#endif
