#ifndef BANDCORE_TWO_SAMPLE_HPP
#define BANDCORE_TWO_SAMPLE_HPP

#include <string>
#include <vector>

#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>
#include <bandcore/workers.hpp>

// The two-sample statistics by name: one registry, one test, one batch. Each statistic is read
// at the ends of the pooled sample's blocks of tied values, and its exact law given the ties is
// a crossing probability of the two-sample engine; "ks" (ks_2samp, the first entry) also has
// the limiting law (ks_2samp_asymptotic), chosen here for every interface.

namespace bandcore {

struct TwoSampleStatisticInfo {
    std::string name;         // as two_sample_test takes it
    std::string description;  // one line, for help texts
    bool asymptotic = false;  // a limiting law exists (method asymptotic)
};

// The statistics in the order the help texts list them, KS first.
const std::vector<TwoSampleStatisticInfo>& two_sample_statistics();

enum class TwoSampleMethod { exact, asymptotic };

// The test by the statistic named (any other name is an input error naming the known ones);
// `asymptotic` takes the limiting law where the statistic has one and is an input error where
// it has none.
Ks2SampResult two_sample_test(const std::vector<double>& x, const std::vector<double>& y, const std::string& statistic,
                              Alternative alternative = Alternative::two_sided,
                              TwoSampleMethod method = TwoSampleMethod::exact);

// The test of each pair (xs[k], ys[k]), or of one x against every y (or every x against one
// y) when one list holds a single sample, on `workers` threads (<bandcore/workers.hpp>); the
// results in the order of the pairs, the same as one call each. An input error names the pair
// ("pair 3 of 10, data2: ...") when there is more than one.
std::vector<Ks2SampResult> two_sample_test_batch(const std::vector<std::vector<double>>& xs,
                                                 const std::vector<std::vector<double>>& ys,
                                                 const std::string& statistic,
                                                 Alternative alternative = Alternative::two_sided,
                                                 TwoSampleMethod method = TwoSampleMethod::exact,
                                                 int workers = default_workers);

}  // namespace bandcore

#endif
