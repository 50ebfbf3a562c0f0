// The sup-statistics harness: a statistic (ell among them), a side, a range (the default or
// fuzzed), an F (a family or fuzzed atoms) and a sample from the fuzzer's bytes, through
// bandcore::sup_test and SupDistribution; the law's invariants, the power against G = F as the
// law's tail, and for a tiny n and a discrete F the law against an enumeration of every sample
// with its multinomial probability.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <bandcore/bandcore.hpp>

#include "harnesses.hpp"

namespace bandcore_fuzz {
namespace {
using bandcore::Alternative;
using bandcore::Distribution;
using bandcore::SupBandStatistic;
using bandcore::SupDistribution;
using bandcore::SupStatistic;

constexpr double infinity = std::numeric_limits<double>::infinity();

bool close(double a, double b, double relative, double absolute = 0) {
    return a == b || std::fabs(a - b) <= absolute + relative * std::max(std::fabs(a), std::fabs(b));
}

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Reads bytes in order, 0 once they run out.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    bool left() const { return at_ < size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

const char* const laws[] = {
    "uniform:0,1",          "normal:0,1",
    "exponential:2",        "cauchy:0,1",
    "student-t:1.5",        "gamma:0.3,2",
    "beta:0.5,0.5",         "poisson:2.5",
    "binomial:4,0.3",       "geometric:0.6",
    "bernoulli:0.3",        "discrete-uniform:-2,2",
    "hypergeometric:8,3,4", "negative-binomial:2,0.5",
    "binomial:3,0.999",     "poisson:0.01",
};

// F: a family of the list, or up to five atoms with fuzzed locations and probabilities.
Distribution distribution_of(Bytes& bytes) {
    const std::uint8_t choice = bytes.next();
    if (choice < 0xc0) return Distribution::parse(laws[choice % (sizeof laws / sizeof laws[0])]);
    const int atoms = 1 + choice % 5;
    std::vector<double> locations, weights;
    double total = 0, at = -2;
    for (int k = 0; k < atoms; ++k) {
        at += 0.25 * (1 + bytes.next() % 8);
        locations.push_back(at);
        // Weights from 1 to 2^-40 of the others: atoms near F = 0 and F = 1.
        weights.push_back(std::ldexp(1.0 + bytes.next() % 16, -(bytes.next() % 41)));
        total += weights.back();
    }
    for (double& w : weights) w /= total;
    return Distribution::discrete(locations, weights);
}

// The range: the default for n, or fuzzed ends (often outside what a statistic allows).
std::optional<bandcore::SupRange> range_of(Bytes& bytes) {
    const std::uint8_t choice = bytes.next();
    if (choice < 0xa0) return std::nullopt;
    static const double ends[] = {0, 1, 0.5, 0.1, 0.9, 0.01, 0.99, 1e-300, 1 - 1e-16, -0.5, 1.5, 0.25};
    double a = ends[bytes.next() % 12], b = ends[bytes.next() % 12];
    if (choice & 1) std::swap(a, b);
    return bandcore::SupRange{a, b};
}

// A sample value: an atom of F, a number near or between them, or a hostile double.
double sample_value(std::uint8_t byte, const Distribution& F) {
    const auto& jumps = F.jumps();
    if (!jumps.empty() && byte < 0xc0) return jumps[byte % std::min<std::size_t>(jumps.size(), 12)].location;
    if (byte < 0xf8) return static_cast<double>(static_cast<int>(byte % 64) - 16) / 8;
    static const double hostile[] = {
        std::numeric_limits<double>::quiet_NaN(), infinity, -infinity, 1e300, -1e300, 5e-324, -0.0,
        std::numeric_limits<double>::max()};
    return hostile[byte % 8];
}

// F is purely discrete with few atoms: its atoms and their probabilities.
bool small_discrete(const Distribution& F, std::vector<double>& atoms, std::vector<double>& probabilities) {
    const auto& jumps = F.jumps();
    if (jumps.empty() || jumps.size() > 6) return false;
    double covered = 0;
    for (const auto& jump : jumps) covered += jump.top - jump.bottom;
    if (std::fabs(covered - 1) > 1e-12) return false;
    for (const auto& jump : jumps) {
        atoms.push_back(jump.location);
        probabilities.push_back(jump.top - jump.bottom);
    }
    return true;
}

// The law of T for n samples from a small discrete F, by enumerating every sample (as counts
// per atom) with its multinomial probability; compared with the law's sf at each value of T.
void check_by_enumeration(const SupDistribution& law, const std::vector<double>& atoms,
                          const std::vector<double>& probabilities) {
    const int n = law.n();
    const std::size_t k = atoms.size();
    std::map<double, double> mass;  // T -> probability
    std::vector<int> counts(k, 0);
    const auto visit = [&](const auto& self, std::size_t atom, int left, double probability, double log_factorial,
                           std::vector<double>& sample) -> void {
        if (atom + 1 == k) {
            counts[atom] = left;
            const double p = probability * std::pow(probabilities[atom], left);
            const double ways = std::exp(std::lgamma(n + 1.0) - log_factorial - std::lgamma(left + 1.0));
            for (int i = 0; i < left; ++i) sample.push_back(atoms[atom]);
            mass[law.statistic().observed(sample, law.distribution())] += p * std::round(ways);
            sample.resize(sample.size() - static_cast<std::size_t>(left));
            return;
        }
        for (int c = 0; c <= left; ++c) {
            counts[atom] = c;
            for (int i = 0; i < c; ++i) sample.push_back(atoms[atom]);
            self(self, atom + 1, left - c, probability * std::pow(probabilities[atom], c),
                 log_factorial + std::lgamma(c + 1.0), sample);
            sample.resize(sample.size() - static_cast<std::size_t>(c));
        }
    };
    std::vector<double> sample;
    visit(visit, 0, n, 1.0, 0.0, sample);
    // Values of T this close are one value: the statistics are evaluated in double, and K(x, y)
    // near x = y, or F_n - F near F_n = F, cancels to an absolute error near 1e-16 (a value of
    // 2.2e-13 is known to 3 digits), so that the band's evaluation of a sample and observed()
    // may order two such samples apart.
    const auto slack = [](double t) { return 1e-9 * std::fabs(t) + 1e-13; };
    struct Group {
        double smallest, largest, mass;
    };
    std::vector<Group> groups;
    for (const auto& [t, p] : mass) {
        if (!groups.empty() && std::isfinite(t) && t - groups.back().largest <= slack(t)) {
            groups.back().largest = t;
            groups.back().mass += p;
        } else {
            groups.push_back({t, t, p});
        }
    }
    double above = 0;  // P(T >= the group's values), summed from the top
    std::vector<double> tails(groups.size());
    for (std::size_t g = groups.size(); g-- > 0;) tails[g] = above += groups[g].mass;
    // The tail at a threshold halfway between two groups clearly apart: every sample of the
    // group above reaches it, none below does, whatever their rounding.
    for (std::size_t g = 1; g < groups.size(); ++g) {
        const double low = groups[g - 1].largest, high = groups[g].smallest;
        if (!std::isfinite(high) || high - low <= 4 * slack(high)) continue;
        const double t = low + (high - low) / 2;
        const double p = sf(law, t);
        check(close(p, std::min(tails[g], 1.0), 1e-9, 1e-14),
              std::string(bandcore::to_string(law.statistic().statistic())) + " n = " + std::to_string(n) +
                  ": P(T >= " + number_text(t) + ") = " + number_text(p) + ", by enumeration " + number_text(tails[g]));
    }
}
}  // namespace

void sup_statistics(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return;
    Bytes bytes(data, size);
    const std::uint8_t head = bytes.next();
    static const SupStatistic statistics[] = {SupStatistic::higher_criticism, SupStatistic::berk_jones,
                                              SupStatistic::reversed_berk_jones, SupStatistic::renyi,
                                              SupStatistic::renyi_upper};
    static const Alternative sides[] = {Alternative::two_sided, Alternative::greater, Alternative::less};
    // ell from the top bytes alone, so that the other inputs of the corpus keep their meaning.
    const SupStatistic which = head >= 0xf0 ? SupStatistic::equal_local_levels : statistics[head % 5];
    const Alternative side = sides[(head / 5) % 3];
    const std::uint8_t size_byte = bytes.next();
    const int n = size_byte < 0xc0 ? 1 + size_byte % 6 : 1 + size_byte % 48;
    std::optional<Distribution> F;
    try {
        F = distribution_of(bytes);
    } catch (const std::invalid_argument& e) {
        throw InvariantViolation(std::string("a fuzzed discrete F was refused: ") + e.what());
    }
    const std::optional<bandcore::SupRange> range = range_of(bytes);

    std::optional<SupBandStatistic> statistic;
    std::optional<SupDistribution> law;
    try {
        statistic.emplace(which, side, range);
        law.emplace(n, *statistic, *F);
        (void)statistic->range(n);
        // The first tail also checks the range against F (it must hold a value F takes).
        (void)sf(*law, 1.0);
    } catch (const std::invalid_argument&) {
        // A range the statistic does not allow, or its default at this n, or one where the
        // statistic is infinite for this F, or that holds no value of F.
        return;
    }

    // The tails on a grid of thresholds: probabilities, complements, non-increasing.
    std::vector<double> thresholds = {-1, 0, 1e-300, 0.01, 0.1, 0.5, 1, 2, 5, 50, 1e300, infinity};
    for (int i = 0; i < 4; ++i) thresholds.push_back(std::ldexp(1.0 + bytes.next() % 32, bytes.next() % 24 - 16));
    std::sort(thresholds.begin(), thresholds.end());
    double previous = 1;
    for (double t : thresholds) {
        const bandcore::KsProbabilities both = sf_cdf(*law, t);
        check_probability(both.sf, "sup sf at " + std::to_string(t));
        check_probability(both.cdf, "sup cdf at " + std::to_string(t));
        if (!both.underflow) {
            check(std::fabs(both.sf + both.cdf - 1) <= 1e-12,
                  "sup sf + cdf - 1 = " + std::to_string(both.sf + both.cdf - 1) + " at " + std::to_string(t));
        }
        check(both.sf <= previous * (1 + 1e-12), "sup sf increases at t = " + std::to_string(t));
        previous = both.sf;
    }
    check(std::isnan(sf(*law, std::numeric_limits<double>::quiet_NaN())), "sup sf(NaN) is not NaN");

    // A sample: its test, whose p-value is the law's tail at its statistic.
    std::vector<double> sample;
    bool finite = true;
    for (int i = 0; i < n; ++i) {
        sample.push_back(sample_value(bytes.next(), *F));
        finite = finite && std::isfinite(sample.back());
    }
    try {
        const bandcore::SupTestResult result = bandcore::sup_test(sample, *F, which, side, range);
        check(finite, "a sample with NaN or infinity was accepted");
        check_probability(result.pvalue, "sup p-value");
        check(result.n == n, "sup test size");
        check(close(result.pvalue, sf(*law, result.statistic), 1e-13), "sup p-value is not the law's sf");
        const double value = statistic->observed(sample, *F);
        check(value == result.statistic || (std::isnan(value) && std::isnan(result.statistic)),
              "sup_test's statistic differs from observed()");
        // The power carries the band's ends to G through the doubles x where F reaches them;
        // beta(0.5, 0.5) takes no value in (1 - 6.7e-9, 1) at a double (its density is infinite
        // at x = 1), so an end there moves by up to 6.7e-9: a limit of the power
        // (docs/reliability.md), not checked here.
        const bool ends_resolved = F->name().rfind("beta:", 0) != 0;
        if (ends_resolved && std::isfinite(result.statistic) && bytes.next() < 0x40) {
            const double power = bandcore::sup_power(n, result.statistic, *statistic, *F, *F);
            check(close(power, result.pvalue, 1e-9, 1e-15),
                  std::string(bandcore::to_string(which)) + " " + bandcore::to_string(side) +
                      " n = " + std::to_string(n) + " F = " + F->name() + " range " + number_text(result.range.lower) +
                      " " + number_text(result.range.upper) + ": power for G = F " + number_text(power) +
                      " differs from sf " + number_text(result.pvalue) + " at t = " + number_text(result.statistic));
        }
    } catch (const std::invalid_argument& e) {
        check(!finite, std::string("a finite sample refused: ") + e.what());
    }

    std::vector<double> atoms, probabilities;
    if (n <= 6 && small_discrete(*F, atoms, probabilities)) check_by_enumeration(*law, atoms, probabilities);
}

}  // namespace bandcore_fuzz
