// Accuracy of p and of the crossing probability 1 - p against a double-double truth, for the
// continuous-band cases of the tables (or the sample sizes given on the command line).
//
// The truth is the same Poisson recursion in double-double arithmetic (about 32 digits) with
// Poisson probabilities from __float128 and tails below 1e-40 left out; 1 - p is formed in
// double-double, so it keeps about 32 - log10(1/(1-p)) digits.
// Usage: precision_report [max-n [table]]   (default 100000, all five tables)
//        precision_report --ks N[/C] ...      (the KS band d = C/sqrt(n), C = sqrt(3) by default)
//        precision_report --exact N:D ...     (the KS band at the double D, its truth from the
//                                              steps' definitions; see exact_steps_report)
// Columns: the default engine (blocks of bounds), the step-by-step engine and the reference
// path, each against the truth.

#include <quadmath.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/two_sided_noncrossing_probability.hpp>
#include <bandcore/two_sided_noncrossing_probability_reference.hpp>
#include "ks_truths.hpp"
#include "quad_recursion.hpp"
#include "table_experiments.hpp"
#include "two_sided/two_sided_engine.hpp"

using bandcore::detail::TwoSidedEngineOptions;
using bandcore::detail::TwoSidedMethod;

namespace {
using quad = __float128;

struct DD {
    double hi = 0, lo = 0;
};
DD quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}
DD two_sum(double a, double b) {
    const double s = a + b, bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
DD operator+(DD a, DD b) {
    DD s = two_sum(a.hi, b.hi);
    const DD t = two_sum(a.lo, b.lo);
    s.lo += t.hi;
    s = quick_two_sum(s.hi, s.lo);
    s.lo += t.lo;
    return quick_two_sum(s.hi, s.lo);
}
DD operator*(DD a, DD b) {
    const double p = a.hi * b.hi;
    double e = std::fma(a.hi, b.hi, -p);
    e += a.hi * b.lo + a.lo * b.hi;
    return quick_two_sum(p, e);
}
DD from_quad(quad q) {
    const double hi = static_cast<double>(q);
    return {hi, static_cast<double>(q - hi)};
}
quad to_quad(DD x) { return static_cast<quad>(x.hi) + x.lo; }

quad pmf_quad(quad lambda, int k) {
    if (k == 0) return expq(-lambda);
    return expq(k * logq(lambda) - lambda - lgammaq(static_cast<quad>(k) + 1));
}

// Tails below this are left out of the truth's PMFs (about 2n of them over a run); --ks takes
// 1e-80, so that probabilities far below 1e-40 keep their digits too.
quad truth_tail = 1e-40Q;
struct Band {
    int first;
    std::vector<DD> values;
};

Band band_for(quad lambda, int max_count) {
    const quad tail = truth_tail;
    const int mode = static_cast<int>(std::min<double>(static_cast<double>(floorq(lambda)), max_count - 1));
    int first = mode;
    while (first > 0 && pmf_quad(lambda, first) * first / (lambda - first) > tail) --first;
    int last = mode;
    while (last < max_count - 1 &&
           !(last + 1 > lambda && pmf_quad(lambda, last) * lambda / (last + 1 - lambda) <= tail)) {
        ++last;
    }
    Band band{first, {}};
    for (int k = first; k <= last; ++k) band.values.push_back(from_quad(pmf_quad(lambda, k)));
    return band;
}

// P(stay in the band and N(1) = n) / P(Poisson(n) = n) in double-double, for steps given in
// quad precision (the doubles of a boundary file, or a band's exact definition).
quad truth(int n, const std::vector<quad>& g_steps, const std::vector<quad>& h_steps) {
    struct Step {
        quad location;
        int tag;
    };
    std::vector<Step> steps;
    for (int i = 0; i < n; ++i) steps.push_back({h_steps[i], 0});
    for (quad g : g_steps) steps.push_back({g, 1});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.location < b.location; });
    steps.push_back({1, 2});
    std::vector<DD> current(n + 1), next(n + 1);
    current[0] = {1, 0};
    std::map<std::pair<double, double>, Band> bands;  // keyed by the exact gap (a double-double)
    int lo = 0, hi = 0;
    quad prev = 0;
    for (const Step& step : steps) {
        const int len = hi - lo + 1;
        const quad gap = step.location - prev;
        if (gap > 0) {
            const DD gap_dd = from_quad(gap);
            const std::pair<double, double> key{gap_dd.hi, gap_dd.lo};
            auto it = bands.find(key);
            if (it == bands.end()) {
                if (bands.size() > 64) bands.clear();
                it = bands.emplace(key, band_for(gap * n, n + 1)).first;
            }
            const Band& band = it->second;
            const int last = band.first + static_cast<int>(band.values.size()) - 1;
            for (int i = 0; i < len; ++i) {
                DD sum;
                for (int j = band.first; j <= std::min(i, last); ++j)
                    sum = sum + band.values[j - band.first] * current[lo + i - j];
                next[lo + i] = sum;
            }
            std::copy(next.begin() + lo, next.begin() + lo + len, current.begin() + lo);
        }
        if (step.tag == 2) break;
        if (step.tag == 1) {
            current[lo] = {};
            ++lo;
        } else {
            ++hi;
            current[hi] = {};
        }
        prev = step.location;
    }
    return to_quad(current[n]) / pmf_quad(n, n);
}

quad truth(int n, const std::vector<double>& g_steps, const std::vector<double>& h_steps) {
    return truth(n, std::vector<quad>(g_steps.begin(), g_steps.end()),
                 std::vector<quad>(h_steps.begin(), h_steps.end()));
}

struct KSCase {
    std::string table;
    int n;
    double d;
};

double relative(double value, quad truth) { return static_cast<double>(fabsq((value - truth) / truth)); }
}  // namespace

// --exact N:D ...: the KS band of a continuous F at the double D, its truth from the steps'
// definitions i/N + D and (i+1)/N - D in quad precision, against ks_cdf and ks_sf (the steps
// with their low parts) and against the engine on the doubles alone (the plain path).
int exact_steps_report(int argc, char** argv) {
    std::printf(
        "| n | d | truth P(D_n < d) | ks_cdf | rel. error | plain path (double steps) | rel. error | truth P(D_n >= d) "
        "| "
        "ks_sf | rel. error |\n|---|---|---|---|---|---|---|---|---|---|\n");
    const bandcore::Distribution uniform = bandcore::Distribution::parse("uniform:0,1");
    for (int a = 2; a < argc; ++a) {
        const std::string arg = argv[a];
        const std::size_t colon = arg.find(':');
        const int n = std::atoi(arg.substr(0, colon).c_str());
        const double d = std::strtod(arg.substr(colon + 1).c_str(), nullptr);
        const KSBandQuad exact = ks_band_quad(n, d);
        const quad p_truth = truth(n, exact.g_steps, exact.h_steps);
        const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(n, d, uniform);
        const KSBand plain = ks_band(n, d);
        const double p_plain = bandcore::ecdf_band_noncrossing(n, plain.g_steps, plain.h_steps);
        char truth_text[64], crossing_text[64];
        quadmath_snprintf(truth_text, sizeof truth_text, "%.17Qe", p_truth);
        quadmath_snprintf(crossing_text, sizeof crossing_text, "%.17Qe", 1 - p_truth);
        std::printf("| %d | %.17g | %s | %.17g | %.1e | %.17g | %.1e | %s | %.17g | %.1e |\n", n, d, truth_text,
                    both.cdf, relative(both.cdf, p_truth), p_plain, relative(p_plain, p_truth), crossing_text, both.sf,
                    relative(both.sf, 1 - p_truth));
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--exact") {
        truth_tail = 1e-80Q;
        return exact_steps_report(argc, argv);
    }
    std::vector<KSCase> cases;
    if (argc > 1 && std::string(argv[1]) == "--ks") {
        truth_tail = 1e-80Q;
        for (int a = 2; a < argc; ++a) {
            // N, or N/C for the band d = C / sqrt(N) (default C = sqrt(3)).
            const std::string arg = argv[a];
            const std::size_t slash = arg.find('/');
            const int n = std::atoi(arg.substr(0, slash).c_str());
            const double c = slash == std::string::npos ? std::sqrt(3.0) : std::atof(arg.substr(slash + 1).c_str());
            cases.push_back({"ks", n, c / std::sqrt(n)});
        }
    }
    const int max_n = argc > 1 && cases.empty() ? std::atoi(argv[1]) : cases.empty() ? 100000 : 0;
    for (const char* table : {"Table8_13", "Table14_16", "Table18", "Table19_21", "Table24"}) {
        if (argc > 2 && std::string(argv[2]) != table) continue;
        for (const TableRecord& r : table_spec(table).records) {
            if (r.n <= max_n) cases.push_back({table, static_cast<int>(r.n), r.d});
        }
    }
    std::printf(
        "| table | n | d | p | 1 - p | rel. error p | rel. error 1 - p (crossing entry) | rel. error of 1.0 - p | "
        "reference path: rel. error p | stepwise: rel. error p | stepwise: rel. error 1 - p |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const KSCase& c : cases) {
        // The steps as upperlowerbounds writes them (30 decimals round-trip these values).
        const KSBand band = ks_band(c.n, c.d);
        const std::vector<double>& g = band.g_steps;
        const std::vector<double>& h = band.h_steps;
        const quad p_truth = truth(c.n, g, h);
        const quad crossing_truth = 1 - p_truth;
        // The block engine explicitly: ecdf_noncrossing_probability is the tables' entry point,
        // which keeps the step-by-step engine.
        const std::vector<double> h_n(h.begin(), h.begin() + c.n);
        const double p =
            bandcore::detail::ecdf_probabilities(c.n, g, h_n, bandcore::detail::EcdfWanted::noncrossing).noncrossing;
        const double crossing = ecdf_crossing_probability(c.n, g, h);
        const double reference = ecdf_noncrossing_probability_reference(c.n, g, h, true);
        TwoSidedEngineOptions stepwise;
        stepwise.method = TwoSidedMethod::stepwise;
        const bandcore::BandProbability old =
            bandcore::detail::ecdf_probabilities(c.n, g, h_n, bandcore::detail::EcdfWanted::both, stepwise);
        std::printf("| %s | %d | %.6g | %.17g | %.6e | %.1e | %.1e | %.1e | %.1e | %.1e | %.1e |\n", c.table.c_str(),
                    c.n, c.d, p, static_cast<double>(crossing_truth), relative(p, p_truth),
                    relative(crossing, crossing_truth), relative(1.0 - p, crossing_truth), relative(reference, p_truth),
                    relative(old.noncrossing, p_truth), relative(old.crossing, crossing_truth));
        std::fflush(stdout);
    }
}
