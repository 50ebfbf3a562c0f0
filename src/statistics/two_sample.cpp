// The two-sample statistics by name: the registry, the test and the batch every interface
// calls.

#include <bandcore/two_sample.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <bandcore/ell_2samp.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/ks_asymptotic.hpp>

#include "runtime/parallel_for.hpp"

namespace bandcore {
namespace {
using Test = std::function<Ks2SampResult(const std::vector<double>&, const std::vector<double>&, Alternative)>;

struct Entry {
    TwoSampleStatisticInfo info;
    Test exact;
    Test asymptotic;  // empty: no limiting law
};

const std::vector<Entry>& entries() {
    static const std::vector<Entry> table = {
        {{"ks", "Kolmogorov-Smirnov: the largest distance between the two empirical CDFs", true},
         [](const auto& x, const auto& y, Alternative side) { return ks_2samp(x, y, side); },
         [](const auto& x, const auto& y, Alternative side) { return ks_2samp_asymptotic(x, y, side); }},
        {{"ell", "equal local levels: the smallest hypergeometric tail of the count of x at a block end", false},
         [](const auto& x, const auto& y, Alternative side) { return ell_2samp(x, y, side); },
         {}},
    };
    return table;
}

const Entry& entry(const std::string& statistic) {
    const auto& table = entries();
    for (const Entry& e : table) {
        if (e.info.name == statistic) return e;
    }
    std::string known;
    for (std::size_t k = 0; k < table.size(); ++k) {
        known += (k == 0 ? "" : k + 1 == table.size() ? " or " : ", ") + table[k].info.name;
    }
    throw input_error("unknown two-sample statistic '" + statistic + "' (expected " + known + ")");
}

const Test& test_of(const std::string& statistic, TwoSampleMethod method) {
    const Entry& e = entry(statistic);
    if (method == TwoSampleMethod::exact) return e.exact;
    if (!e.asymptotic) {
        throw input_error("the two-sample " + statistic + " statistic has no limiting law here: use the exact test");
    }
    return e.asymptotic;
}
}  // namespace

const std::vector<TwoSampleStatisticInfo>& two_sample_statistics() {
    static const std::vector<TwoSampleStatisticInfo> infos = [] {
        std::vector<TwoSampleStatisticInfo> out;
        for (const Entry& e : entries()) out.push_back(e.info);
        return out;
    }();
    return infos;
}

Ks2SampResult two_sample_test(const std::vector<double>& x, const std::vector<double>& y, const std::string& statistic,
                              Alternative alternative, TwoSampleMethod method) {
    return test_of(statistic, method)(x, y, alternative);
}

std::vector<Ks2SampResult> two_sample_test_batch(const std::vector<std::vector<double>>& xs,
                                                 const std::vector<std::vector<double>>& ys,
                                                 const std::string& statistic, Alternative alternative,
                                                 TwoSampleMethod method, int workers) {
    const Test& test = test_of(statistic, method);
    if (xs.size() != ys.size() && xs.size() != 1 && ys.size() != 1) {
        throw input_error("the two lists of samples must have the same length, or one of them a single sample");
    }
    const std::size_t pairs = xs.empty() || ys.empty() ? 0 : std::max(xs.size(), ys.size());
    std::vector<Ks2SampResult> results(pairs);
    const auto pair_name = [&](std::size_t k) {
        return "pair " + std::to_string(k + 1) + " of " + std::to_string(pairs);
    };
    detail::parallel_for(pairs, workers, [&](std::size_t k) {
        const std::vector<double>& x = xs[xs.size() == 1 ? 0 : k];
        const std::vector<double>& y = ys[ys.size() == 1 ? 0 : k];
        const auto check = [&](const std::vector<double>& sample, const char* which) {
            try {
                require_finite_sample(sample);
            } catch (const std::invalid_argument& e) {
                throw input_error((pairs > 1 ? pair_name(k) + ", " : std::string()) + which + ": " + e.what());
            }
        };
        check(x, "the first sample");
        check(y, "the second sample");
        try {
            results[k] = test(x, y, alternative);
        } catch (const std::invalid_argument& e) {
            if (pairs == 1) throw;
            throw input_error(pair_name(k) + ": " + e.what());
        }
    });
    return results;
}

}  // namespace bandcore
