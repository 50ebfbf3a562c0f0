#include "harnesses.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ios>
#include <optional>
#include <sstream>
#include <vector>

#include <bandcore/bandcore.hpp>

namespace bandcore_fuzz {
namespace {
using bandcore::Distribution;

// p + crossing = 1 where both are computed, each with full precision of its own.
void check_complement(double p, double crossing, const std::string& what) {
    check_probability(p, what + ": noncrossing");
    check_probability(crossing, what + ": crossing");
    check(std::fabs(p + crossing - 1) <= 1e-12, what + ": p + crossing - 1 = " + std::to_string(p + crossing - 1));
}

// One scratch file per process, rewritten for every input: the readers take paths.
const std::string& scratch_path() {
    static const std::string path = [] {
        std::string pattern = "/tmp/bandcore_fuzz_XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0) std::abort();
        close(fd);
        return pattern;
    }();
    return path;
}

const std::string& write_scratch(const std::string& text, int which = 0) {
    static std::string paths[2];
    if (paths[which].empty()) paths[which] = scratch_path() + (which ? ".b" : ".a");
    std::ofstream(paths[which], std::ios::binary | std::ios::trunc) << text;
    return paths[which];
}

std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// F as a distribution function: values in [0, 1], F(x-) <= F(x), non-decreasing.
void check_distribution(const Distribution& F) {
    std::vector<double> xs = {-1e300, -1, 0, 0.5, 1, 2, 10, 1e300};
    for (const Distribution::Jump& jump : F.jumps()) {
        if (xs.size() > 200) break;
        xs.push_back(jump.location);
        xs.push_back(std::nextafter(jump.location, -INFINITY));
        xs.push_back(std::nextafter(jump.location, INFINITY));
    }
    std::sort(xs.begin(), xs.end());
    double previous = 0;
    for (double x : xs) {
        const double value = F.cdf(x), left = F.left_limit(x);
        check_probability(value, "F(" + number(x) + ")");
        check_probability(left, "F(" + number(x) + "-)");
        check(left <= value, "F(x-) > F(x) at " + number(x));
        check(value >= previous, "F decreases at " + number(x));
        previous = value;
    }
}

// KS probabilities of F for a few small n and d.
std::vector<double> ks_answers(const Distribution& F) {
    std::vector<double> answers;
    for (int n : {1, 3, 7}) {
        for (double d : {0.05, 0.2, 0.5}) {
            const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(n, d, F);
            check_complement(both.cdf, both.sf, "ks " + std::to_string(n) + " " + number(d));
            answers.push_back(both.sf);
        }
    }
    return answers;
}

// A purely discrete F (its jumps make up all of [0, 1]) with few atoms, written as atom lines
// and as jump lines: three forms of one F, which must agree.
void check_forms_agree(const Distribution& F) {
    const auto& jumps = F.jumps();
    if (jumps.empty() || jumps.size() > 30) return;
    double covered = 0;
    for (const auto& jump : jumps) covered += jump.top - jump.bottom;
    if (std::fabs(covered - 1) > 1e-13 || jumps.front().bottom != 0 || jumps.back().top != 1) return;
    std::string atoms, jump_lines;
    for (const auto& jump : jumps) {
        // An atom whose probability F cannot resolve (both ends one double) is written with a
        // probability that does not move the running sum either; jump lines cannot hold it.
        const double probability = jump.top > jump.bottom ? jump.top - jump.bottom : 1e-300;
        atoms += "atom " + number(jump.location) + " " + number(probability) + "\n";
        if (jump.top > jump.bottom) {
            jump_lines += "jump " + number(jump.location) + " " + number(jump.bottom) + " " + number(jump.top) + "\n";
        }
    }
    const Distribution from_atoms = Distribution::from_file(write_scratch(atoms, 0));
    const Distribution from_jumps = Distribution::from_file(write_scratch(jump_lines, 1));
    for (const auto& jump : jumps) {
        for (const Distribution* G : {&from_atoms, &from_jumps}) {
            check(std::fabs(G->cdf(jump.location) - F.cdf(jump.location)) <= 1e-12,
                  "forms differ in F at " + number(jump.location));
            check(std::fabs(G->left_limit(jump.location) - F.left_limit(jump.location)) <= 1e-12,
                  "forms differ in F(x-) at " + number(jump.location));
        }
    }
    const std::vector<double> spec = ks_answers(F), a = ks_answers(from_atoms), j = ks_answers(from_jumps);
    for (std::size_t i = 0; i < spec.size(); ++i) {
        check(std::fabs(spec[i] - a[i]) <= 1e-12,
              "spec and atom lines differ: " + number(spec[i]) + " " + number(a[i]));
        check(std::fabs(spec[i] - j[i]) <= 1e-12,
              "spec and jump lines differ: " + number(spec[i]) + " " + number(j[i]));
    }
}
}  // namespace

void boundary_file(const std::uint8_t* data, std::size_t size) {
    const std::string& path = write_scratch(std::string(reinterpret_cast<const char*>(data), size));
    std::pair<std::vector<double>, std::vector<double>> steps;
    try {
        steps = read_verified_boundaries_file(path);
    } catch (const std::ios_base::failure&) {
        return;  // fewer than two lines
    } catch (const std::runtime_error&) {
        return;  // a conversion or validation error
    }
    const auto& [g, h] = steps;
    for (double step : g) check(step >= 0 && step <= 1, "a verified lower step outside [0, 1]");
    for (double step : h) check(step >= 0 && step <= 1, "a verified upper step outside [0, 1]");
    if (g.size() > 64 || h.size() > 64) return;
    // The sample sizes the file can describe: at least as many as lower steps, at most as many
    // as upper ones (any when the upper line is empty).
    const int low = static_cast<int>(g.size());
    const int high = h.empty() ? low + 3 : static_cast<int>(h.size());
    for (int n = low; n <= std::min(high, low + 3); ++n) {
        const bandcore::BandProbability both = bandcore::ecdf_band_probability(n, g, h);
        if (both.boundaries_cross) {
            check(both.noncrossing == 0, "boundaries cross but noncrossing != 0");
            continue;
        }
        check_complement(both.noncrossing, both.crossing, "ecdf " + std::to_string(n));
        check_probability(bandcore::ecdf_band_noncrossing(n, g, h), "ecdf noncrossing alone");
        check_probability(bandcore::ecdf_band_crossing(n, g, h), "ecdf crossing alone");
        if (g.empty() != h.empty()) {
            for (auto method : {bandcore::OneSidedMethod::polynomial, bandcore::OneSidedMethod::n2,
                                bandcore::OneSidedMethod::n2logn}) {
                const double p = bandcore::ecdf_one_sided_noncrossing(n, h.empty() ? g : h, h.empty(), method);
                check_probability(p, "one-sided");
                check(std::fabs(p - both.noncrossing) <= 1e-9, "one-sided method differs from the two-sided engine");
            }
        }
    }
    const bandcore::PoissonBandProbability poisson = bandcore::poisson_band_probability(3.5, g, h);
    if (!poisson.boundaries_cross) check_complement(poisson.noncrossing, poisson.crossing, "poisson");
}

void parsers(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 3) {
            case 0: {
                const std::vector<double> sample = bandcore::read_sample_file(write_scratch(text));
                check(!sample.empty(), "an empty sample was accepted");
                for (double x : sample) check(std::isfinite(x), "a sample value is not finite");
                return;
            }
            case 1: {
                const Distribution F = Distribution::from_file(write_scratch(text));
                check_distribution(F);
                check_forms_agree(F);
                return;
            }
            default: {
                if (text.rfind("file:", 0) == 0) return;  // the file form has its own case
                // The band of a long support is costly by design (up to 10^7 points): keep the
                // fuzzer on specs it can run many times a second.
                if (text.find("e") != std::string::npos || text.size() > 40) return;
                const Distribution F = Distribution::parse(text);
                if (F.jumps().size() > 2000) return;
                check_distribution(F);
                check_forms_agree(F);
                ks_answers(F);
                return;
            }
        }
    } catch (const std::invalid_argument&) {
        return;  // an input error, reported with a message
    }
}

void ks_command(const std::uint8_t* data, std::size_t size) {
    std::istringstream words(std::string(reinterpret_cast<const char*>(data), size));
    std::string n_text, d_text, spec = "uniform:0,1";
    if (!(words >> n_text >> d_text)) return;
    words >> spec;
    long n = 0;
    double d = 0;
    if (bandcore::parse_long(n_text, n) != bandcore::NumberError::none || n < 0 || n > 60) return;
    if (bandcore::parse_double(d_text, d) != bandcore::NumberError::none || d < 0) return;
    if (spec.rfind("file:", 0) == 0 || spec.size() > 40) return;
    try {
        const Distribution F = Distribution::parse(spec);
        if (F.jumps().size() > 2000) return;
        const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(static_cast<int>(n), d, F);
        check_complement(both.cdf, both.sf, "ks " + n_text + " " + d_text + " " + spec);
        const double sf = bandcore::ks_sf(static_cast<int>(n), d, F);
        const double cdf = bandcore::ks_cdf(static_cast<int>(n), d, F);
        check_probability(sf, "ks_sf");
        check_probability(cdf, "ks_cdf");
        check(std::fabs(sf - both.sf) <= 1e-12, "ks_sf differs from ks_sf_cdf");
        if (n > 0) {
            // A sample on the band's edge: the test's p-value is a probability too.
            std::vector<double> sample;
            for (long i = 0; i < n; ++i) sample.push_back(static_cast<double>(i) * d);
            const bandcore::KsTestResult test = bandcore::ks_test(sample, F);
            check_probability(test.pvalue, "ks_test p-value");
            check(test.statistic >= 0 && test.statistic <= 1, "statistic outside [0, 1]");
        }
    } catch (const std::invalid_argument&) {
        return;
    }
}

namespace {
// Reads the numbers of a spec from the fuzzer's bytes: a tag byte, then its payload.
class NumberSource {
public:
    NumberSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // False when the bytes run out.
    bool next(double& value) {
        if (at_ >= size_) return false;
        const std::uint8_t tag = data_[at_++];
        switch (tag % 4) {
            case 0:  // a small whole number
                return byte(value, [](std::uint8_t b) { return static_cast<double>(static_cast<std::int8_t>(b)); });
            case 1:  // a multiple of 1/16
                return byte(value, [](std::uint8_t b) { return static_cast<std::int8_t>(b) / 16.0; });
            case 2:  // a power of ten, from 1e-32 to 1e31
                return byte(value, [](std::uint8_t b) { return std::pow(10.0, static_cast<std::int8_t>(b) / 4); });
            default: {  // any double
                if (at_ + sizeof(double) > size_) return false;
                std::memcpy(&value, data_ + at_, sizeof(double));
                at_ += sizeof(double);
                return true;
            }
        }
    }

private:
    template <class Map>
    bool byte(double& value, Map map) {
        if (at_ >= size_) return false;
        value = map(data_[at_++]);
        return true;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Family {
    const char* name;
    int parameters;
};

const Family families[] = {
    {"uniform", 2},   {"normal", 2},         {"exponential", 1},      {"gamma", 2},     {"beta", 2},
    {"lognormal", 2}, {"weibull", 2},        {"chi-squared", 1},      {"student-t", 1}, {"logistic", 2},
    {"cauchy", 2},    {"laplace", 2},        {"binomial", 2},         {"poisson", 1},   {"negative-binomial", 2},
    {"geometric", 1}, {"hypergeometric", 3}, {"discrete-uniform", 2}, {"bernoulli", 1}, {"pareto", 2},
};
}  // namespace

void distribution_spec(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    const Family& family = families[(data[0] & 0x7f) % (sizeof families / sizeof families[0])];
    const bool rounded = (data[0] & 0x80) != 0;
    NumberSource numbers(data + 1, size - 1);
    std::string spec;
    double value = 0;
    if (rounded) {
        if (!numbers.next(value)) return;
        spec = "round:" + number(value);
        if ((data[0] & 0x40) != 0) {  // with an offset D: round:H,D
            if (!numbers.next(value)) return;
            spec += "," + number(value);
        }
        spec += ":";
    }
    spec += std::string(family.name) + ":";
    for (int i = 0; i < family.parameters; ++i) {
        if (!numbers.next(value)) return;
        spec += (i ? "," : "") + number(value);
    }
    std::optional<Distribution> F;
    try {
        F = Distribution::parse(spec);
    } catch (const std::invalid_argument&) {
        return;  // refused with a message
    }
    // A spec the parser accepts gives F everywhere: an error from here on is a fault.
    check_distribution(*F);
    if (F->jumps().size() <= 2000) ks_answers(*F);
}

}  // namespace bandcore_fuzz
