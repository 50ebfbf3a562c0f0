/*
 * Computes the two-sided Kolmogorov-Smirnov statistic of a sample against a hypothesised
 * distribution, collects the boundary steps of a band of half-width d, and reads samples from text
 * files. Both computations allow for jumps in the distribution: the band takes their bottoms and
 * tops, the statistic uses left limits as well as values. The reader rejects non-finite numbers
 * and empty samples before any computation sees them.
 */
#include "general_ks.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ks_band_steps.hpp"

BoundarySteps ks_band_for(int n, double d, const HypothesisedDistribution& F) {
    std::vector<double> bottom, top;
    for (const HypothesisedDistribution::Jump& jump : F.jumps()) {
        bottom.push_back(jump.bottom);
        top.push_back(jump.top);
    }
    BoundarySteps steps;
    steps.g_steps.reserve(n);
    steps.h_steps.reserve(n);
    ks_band_steps(
        n, d, 1e-10, bottom, top, static_cast<int>(bottom.size()), [&](double v) { steps.g_steps.push_back(v); },
        [&](double v) { steps.h_steps.push_back(v); });
    // Drops whatever the callbacks may have pushed, so that both lists are empty for n = 0.
    if (n == 0) steps = {};  // no samples: no steps
    return steps;
}

double ks_statistic(std::vector<double> sample, const HypothesisedDistribution& F) {
    std::sort(sample.begin(), sample.end());
    const double N = static_cast<double>(sample.size());
    double largest = 0;
    std::size_t below = 0;  // sample values < the current one
    while (below < sample.size()) {
        const double x = sample[below];
        std::size_t upto = below;
        while (upto < sample.size() && sample[upto] == x) ++upto;
        // The empirical function is below / N just left of x and upto / N at x, so each side is
        // compared with the matching limit of F. For {1, 1, 2} at x = 1 these are 0 and 2/3; ties
        // must be taken as one group, or a false step of 1/3 would be compared.
        largest = std::max(largest, std::fabs(below / N - F.left_limit(x)));
        largest = std::max(largest, std::fabs(upto / N - F.cdf(x)));
        below = upto;
    }
    return largest;
}

std::vector<double> read_sample_file(const std::string& path) {
    std::ifstream in(path);
    if (!in.is_open()) throw std::invalid_argument("cannot read sample file '" + path + "'");
    std::vector<double> sample;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        std::replace(text.begin(), text.end(), ',', ' ');
        std::istringstream words(text);
        std::string word;
        while (words >> word) {
            char* end = nullptr;
            // strtod sets errno on a range error but never clears it, so a stale value would
            // reject a good number.
            errno = 0;
            const double value = std::strtod(word.c_str(), &end);
            // The end pointer catches trailing characters such as "1.5x"; isfinite is still needed
            // because strtod accepts "inf" and "nan".
            if (end != word.c_str() + word.size() || errno != 0 || !std::isfinite(value)) {
                throw std::invalid_argument("sample file '" + path + "', line " + std::to_string(line) + ": '" + word +
                                            "' is not a finite number");
            }
            sample.push_back(value);
            if (sample.size() > 100000000) {
                throw std::invalid_argument("sample file '" + path + "': more than 10^8 values");
            }
        }
    }
    // The loop ends on a read error as it does at end of file; without this check a partly read
    // sample would be returned as complete.
    if (in.bad()) throw std::invalid_argument("cannot read sample file '" + path + "'");
    if (sample.empty()) throw std::invalid_argument("sample file '" + path + "' holds no values");
    return sample;
}
