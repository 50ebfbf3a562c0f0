/*
 * Turns a textual specification into an object that answers F(x), F(x-) and the list of jumps of
 * F. parse_distribution splits the text at its first colon, checks the parameters and picks an
 * implementation: a Boost distribution without jumps, a table over consecutive whole numbers, or,
 * through read_distribution_file, a curve through points read from a file. The two table-based
 * classes trust what they are given, so range, order and monotonicity checks belong in the two
 * parsing functions. Bad input surfaces as std::invalid_argument before an object exists, and the
 * objects hold no state that changes after construction.
 */
#include "hypothesised_distribution.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/uniform.hpp>

namespace {
using Jump = HypothesisedDistribution::Jump;

// Being noreturn, it lets parse_distribution end in a call to it without a return value.
[[noreturn]] void invalid(const std::string& message) { throw std::invalid_argument(message); }

// A whole text as a finite double.
bool parse_number(const std::string& text, double& value) {
    // strtod skips leading white space, which would let " 1" pass as a whole number text, so it is
    // refused first.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The end pointer rejects trailing text such as "1x", errno rejects out-of-range values such
    // as "1e999", and isfinite rejects the words "inf" and "nan" that strtod accepts. On false,
    // value may still have been overwritten.
    return end == text.c_str() + text.size() && errno == 0 && std::isfinite(value);
}

std::vector<double> parse_parameters(const std::string& name, const std::string& text, std::size_t count) {
    std::vector<double> values;
    std::stringstream pieces(text);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        double v;
        if (!parse_number(piece, v)) invalid("distribution " + name + ": '" + piece + "' is not a number");
        values.push_back(v);
    }
    // Empty text yields no pieces, so a name given without parameters is reported here as a wrong
    // count rather than as a bad number.
    if (values.size() != count) {
        invalid("distribution " + name + " takes " + std::to_string(count) + " parameter" + (count > 1 ? "s" : "") +
                ", separated by commas");
    }
    return values;
}

// The limit of 1e9 keeps a later cast to long in range even where long has 32 bits.
bool is_whole(double x) { return std::floor(x) == x && std::fabs(x) < 1e9; }

// F continuous: no jumps.
template <typename Boost>
class ContinuousDistribution : public HypothesisedDistribution {
public:
    explicit ContinuousDistribution(Boost d) : d_(d) {}
    double cdf(double x) const override {
        // Infinities are answered directly, so the result does not depend on how a Boost
        // distribution treats them.
        if (std::isinf(x)) return x < 0 ? 0 : 1;
        // Boost reports a domain error for arguments outside a distribution's range, for example a
        // negative x for the exponential. Clamping moves such an x to the range's end, where that
        // F is already 0.
        return boost::math::cdf(d_, std::clamp(x, lower(), upper()));
    }
    double left_limit(double x) const override { return cdf(x); }
    const std::vector<Jump>& jumps() const override { return jumps_; }

private:
    double lower() const { return boost::math::range(d_).first; }
    double upper() const { return boost::math::range(d_).second; }
    Boost d_;
    // Stays empty; it exists because jumps() returns a reference, which needs an object that lives
    // as long as the distribution.
    std::vector<Jump> jumps_;
};

// F on whole numbers: cdf(k) for the count k, jumps at the support points.
class IntegerDistribution : public HypothesisedDistribution {
public:
    template <typename Cdf>
    IntegerDistribution(long first, long last, Cdf cdf_of) : first_(first) {
        double below = 0;
        for (long k = first; k <= last; ++k) {
            // F(last) is set to exactly 1 whatever cdf_of would give, so a cut-off tail or
            // rounding cannot leave F short of 1; min caps rounding above 1 at the earlier points.
            const double at = k == last ? 1.0 : std::min(1.0, cdf_of(k));
            cumulative_.push_back(at);
            // Points where F does not rise in double precision get no jump, though they keep their
            // place in cumulative_. A binomial with p = 0 thus has one jump, from 0 to 1 at k = 0.
            if (at > below) jumps_.push_back({static_cast<double>(k), below, at});
            below = at;
        }
    }
    double cdf(double x) const override {
        if (std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
        if (x < first_) return 0;
        // Kept as a double until it is known to be below the table size, since converting a huge
        // or infinite value to an index would be undefined. With first_ = 1, x = 3.7 gives index
        // 2, which holds F(3).
        const double k = std::floor(x) - first_;
        return k >= static_cast<double>(cumulative_.size()) ? 1 : cumulative_[static_cast<std::size_t>(k)];
    }
    double left_limit(double x) const override {
        // The largest whole number strictly below x: both x = 3 and x = 2.5 give 2. F is flat
        // between whole numbers, so its value there is the left limit.
        const double below = std::ceil(x) - 1;
        return cdf(below);
    }
    const std::vector<Jump>& jumps() const override { return jumps_; }

private:
    long first_;
    std::vector<double> cumulative_;  // F(first), F(first + 1), ...
    std::vector<Jump> jumps_;
};

// F given by points: piecewise linear, with jumps as vertical pieces.
class TabulatedDistribution : public HypothesisedDistribution {
public:
    TabulatedDistribution(std::vector<double> xs, std::vector<double> left, std::vector<double> right,
                          std::vector<Jump> jumps, bool steps_only)
        : xs_(std::move(xs)), left_(std::move(left)), right_(std::move(right)), jumps_(std::move(jumps)),
          steps_only_(steps_only) {}
    double cdf(double x) const override { return value(x, false); }
    double left_limit(double x) const override { return value(x, true); }
    const std::vector<Jump>& jumps() const override { return jumps_; }

private:
    // Serves both lookups, which differ only when x equals a listed point. For a jump at 1 from
    // 0.2 to 0.6, cdf(1) starts the piece after the jump and gives 0.6, while the left limit ends
    // the piece before it and gives 0.2.
    double value(double x, bool left_of) const {
        if (std::isnan(x)) return x;
        // Index of the first point strictly above x (or at x for a left limit).
        const std::size_t i = left_of ? std::lower_bound(xs_.begin(), xs_.end(), x) - xs_.begin()
                                      : std::upper_bound(xs_.begin(), xs_.end(), x) - xs_.begin();
        // Returning 0 here and 1 past the last point agrees with the curve only because
        // read_distribution_file insists that F starts at 0 and ends at 1.
        if (i == 0) return 0;
        if (i == xs_.size()) return 1;
        // With atoms alone F stays level until the next one, so the value after the previous point
        // holds and there is no interpolation.
        if (steps_only_) return right_[i - 1];
        // Between point i-1 (value after it) and point i (value before it).
        const double x0 = xs_[i - 1], x1 = xs_[i], f0 = right_[i - 1], f1 = left_[i];
        // Points (0, 0) and (2, 0.5) give 0.25 at x = 1. The divisor is never zero because the
        // reader refuses two entries at the same X.
        return f0 + (f1 - f0) * (x - x0) / (x1 - x0);
    }
    // Parallel arrays: left_[i] and right_[i] are F just before and at xs_[i], with xs_ strictly
    // ascending as the binary searches require.
    std::vector<double> xs_, left_, right_;
    std::vector<Jump> jumps_;
    bool steps_only_;
};
}  // namespace

std::unique_ptr<HypothesisedDistribution> parse_distribution(const std::string& spec) {
    // Tested before the split at the colon, so a path may itself contain colons.
    if (spec.rfind("file:", 0) == 0) return read_distribution_file(spec.substr(5));
    const std::size_t colon = spec.find(':');
    const std::string name = spec.substr(0, colon);
    const std::string parameters = colon == std::string::npos ? "" : spec.substr(colon + 1);
    using namespace boost::math;
    if (name == "uniform") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[0] < p[1])) invalid("distribution uniform:a,b needs a < b");
        return std::make_unique<ContinuousDistribution<uniform_distribution<>>>(uniform_distribution<>(p[0], p[1]));
    }
    if (name == "normal") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[1] > 0)) invalid("distribution normal:mu,sigma needs sigma > 0");
        return std::make_unique<ContinuousDistribution<normal_distribution<>>>(normal_distribution<>(p[0], p[1]));
    }
    if (name == "exponential") {
        const auto p = parse_parameters(name, parameters, 1);
        if (!(p[0] > 0)) invalid("distribution exponential:rate needs rate > 0");
        return std::make_unique<ContinuousDistribution<exponential_distribution<>>>(exponential_distribution<>(p[0]));
    }
    if (name == "binomial") {
        const auto p = parse_parameters(name, parameters, 2);
        // The cap on n also bounds memory, since IntegerDistribution stores one value for each
        // whole number in the support.
        if (!(is_whole(p[0]) && p[0] >= 0 && p[0] <= 1e7)) invalid("distribution binomial:n,p needs a whole n from 0 to 10^7");
        if (!(p[1] >= 0 && p[1] <= 1)) invalid("distribution binomial:n,p needs 0 <= p <= 1");
        const binomial_distribution<> d(p[0], p[1]);
        return std::make_unique<IntegerDistribution>(0, static_cast<long>(p[0]),
                                                     [d](long k) { return cdf(d, static_cast<double>(k)); });
    }
    if (name == "poisson") {
        const auto p = parse_parameters(name, parameters, 1);
        if (!(p[0] > 0 && p[0] <= 1e7)) invalid("distribution poisson:lambda needs 0 < lambda <= 10^7");
        const poisson_distribution<> d(p[0]);
        // The support ends, for the band, where less than 1e-18 is left above.
        long last = static_cast<long>(p[0]);
        while (cdf(complement(d, static_cast<double>(last))) >= 1e-18) last += 1 + last / 64;
        // The search starts at lambda rounded down and its stride grows with last (11 at last =
        // 640), so few tail evaluations are needed. It may overshoot the first k that qualifies,
        // which only adds points to the table; the remaining tail is absorbed into F(last) = 1.
        return std::make_unique<IntegerDistribution>(0, last, [d](long k) { return cdf(d, static_cast<double>(k)); });
    }
    if (name == "discrete-uniform") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(is_whole(p[0]) && is_whole(p[1]) && p[0] <= p[1] && p[1] - p[0] <= 1e7)) {
            invalid("distribution discrete-uniform:a,b needs whole numbers a <= b, at most 10^7 apart");
        }
        const long a = static_cast<long>(p[0]), b = static_cast<long>(p[1]);
        const double count = static_cast<double>(b - a + 1);
        // count is a double, so the division is not an integer one: for 1 to 6, F(1) = 1/6 and
        // F(6) = 1.
        return std::make_unique<IntegerDistribution>(a, b, [a, count](long k) { return (k - a + 1) / count; });
    }
    invalid("unknown distribution '" + name +
            "' (expected uniform, normal, exponential, binomial, poisson, discrete-uniform or file:PATH)");
}

std::unique_ptr<HypothesisedDistribution> read_distribution_file(const std::string& path) {
    std::ifstream in(path);
    if (!in.is_open()) invalid("cannot read distribution file '" + path + "'");
    struct Entry {
        double x, left, right;
        int line;
    };
    std::vector<Entry> entries;
    bool atoms = false, others = false;
    double total = 0;
    std::string text;
    int line = 0;
    // Captures line by reference, so the checks after the reading loop set line to the entry
    // concerned before they call it.
    const auto fail = [&](const std::string& why) -> void {
        invalid("distribution file '" + path + "', line " + std::to_string(line) + ": " + why);
    };
    while (std::getline(in, text)) {
        ++line;
        if (line > 1000000) fail("more than a million lines");
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::string kind;
        if (!(words >> kind)) continue;
        std::vector<double> numbers;
        std::string word;
        while (words >> word) {
            double v;
            if (!parse_number(word, v)) fail("'" + word + "' is not a finite number");
            numbers.push_back(v);
        }
        if (kind == "atom") {
            if (numbers.size() != 2) fail("expected: atom X P");
            if (!(numbers[1] > 0 && numbers[1] <= 1)) fail("the probability of an atom must lie in (0, 1]");
            atoms = true;
            // The running sum, in file order, supplies both ends: probabilities 0.25 and 0.75
            // become 0 to 0.25 and 0.25 to 1. Neighbours share the same double, so rounding opens
            // no gap between them.
            entries.push_back({numbers[0], total, total + numbers[1], line});
            total += numbers[1];
        } else if (kind == "jump") {
            if (numbers.size() != 3) fail("expected: jump X F(X-) F(X)");
            if (!(0 <= numbers[1] && numbers[1] < numbers[2] && numbers[2] <= 1)) fail("need 0 <= F(X-) < F(X) <= 1");
            others = true;
            entries.push_back({numbers[0], numbers[1], numbers[2], line});
        } else if (kind == "point") {
            if (numbers.size() != 2) fail("expected: point X F");
            if (!(0 <= numbers[1] && numbers[1] <= 1)) fail("need 0 <= F <= 1");
            others = true;
            // A point is stored with equal left and right values, which is how the final pass
            // tells it from a jump.
            entries.push_back({numbers[0], numbers[1], numbers[1], line});
        } else {
            fail("unknown entry '" + kind + "' (expected atom, jump or point)");
        }
        // Checked after each entry, so the message names the first line that mixes the two forms.
        if (atoms && others) fail("atom lines cannot be mixed with jump and point lines");
    }
    // The loop ends on a read error as well as at the end of the file; without this test a partly
    // read file could pass for a shorter one.
    if (in.bad()) invalid("cannot read distribution file '" + path + "'");
    if (entries.empty()) invalid("distribution file '" + path + "' has no entries");
    if (atoms) {
        // The tolerance admits decimal rounding: ten atoms of 0.1 sum to slightly less than 1 in
        // doubles.
        if (std::fabs(total - 1) > 1e-12) invalid("distribution file '" + path + "': the atoms' probabilities sum to " +
                                                  std::to_string(total) + ", not 1");
        // The rounding of the running sum must not leave F short of 1.
        entries.back().right = 1;
    }
    // Sorting loses the file order, which is why each entry carries its own line number for the
    // messages below.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    std::vector<double> xs, left, right;
    std::vector<HypothesisedDistribution::Jump> jumps;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        line = e.line;
        if (i > 0 && e.x == entries[i - 1].x) fail("a second entry at the same X");
        // Equality is allowed, since F may stay level between entries; only a start below the
        // previous entry's end is refused.
        if (i > 0 && e.left < right.back()) fail("F decreases here");
        xs.push_back(e.x);
        left.push_back(e.left);
        right.push_back(e.right);
        if (e.right > e.left) jumps.push_back({e.x, e.left, e.right});
    }
    line = entries.front().line;
    if (!atoms && left.front() != 0) fail("F must start at 0 (F(X-) = 0 at the first X)");
    line = entries.back().line;
    if (!atoms && right.back() != 1) fail("F must end at 1 (F = 1 at the last X)");
    // The atoms flag becomes steps_only, choosing level pieces over linear ones between the
    // points.
    return std::make_unique<TabulatedDistribution>(std::move(xs), std::move(left), std::move(right), std::move(jumps),
                                                   atoms);
}
