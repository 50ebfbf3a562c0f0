// Distribution::parse and Distribution::from_file: the text forms of a hypothesised F.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/uniform.hpp>

#include <bandcore/distribution.hpp>
#include <bandcore/text_conversions.hpp>

#include "io/file_reason.hpp"
#include "ks/distribution_model.hpp"

namespace bandcore {
namespace {
using detail::DistributionModel;
using Jump = Distribution::Jump;

// A support listed further than 10^7 points is refused: the band would cost more memory than
// the sample sizes it serves.
constexpr double max_support_points = 1e7;
// The band ignores what is left above the listed support once it is below this.
constexpr double negligible_tail = 1e-18;

[[noreturn]] void invalid(const std::string& message) { throw std::invalid_argument(message); }
std::vector<double> parse_parameters(const std::string& name, const std::string& text, std::size_t count) {
    std::vector<double> values;
    std::stringstream pieces(text);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        double v = 0;
        const NumberError error = parse_double(piece, v);
        if (error == NumberError::underflow) invalid("distribution " + name + ": '" + piece + "' " + describe(error));
        if (error != NumberError::none) invalid("distribution " + name + ": '" + piece + "' is not a number");
        values.push_back(v);
    }
    if (values.size() != count) {
        invalid("distribution " + name + " takes " + std::to_string(count) + " parameter" + (count > 1 ? "s" : "") +
                ", separated by commas");
    }
    return values;
}

bool is_whole(double x) { return std::floor(x) == x && std::fabs(x) < 1e9; }

// A continuous family of Boost.Math: F(x) clamped to the family's range.
template <typename Boost>
class ContinuousModel final : public DistributionModel {
public:
    ContinuousModel(Boost d, std::string name) : DistributionModel({}, std::move(name)), d_(d) {}
    double cdf(double x) const override {
        if (std::isnan(x)) return x;
        if (std::isinf(x)) return x < 0 ? 0 : 1;
        const auto range = boost::math::range(d_);
        return boost::math::cdf(d_, std::clamp(x, range.first, range.second));
    }
    double left_limit(double x) const override { return cdf(x); }

private:
    Boost d_;
};

template <typename Boost>
Distribution continuous(Boost d, const std::string& name) {
    return detail::DistributionAccess::wrap(std::make_shared<ContinuousModel<Boost>>(d, name));
}

// F(first), F(first + 1), ... of a distribution on whole numbers, up to `last`.
template <typename Cdf>
std::vector<double> cumulative(long first, long last, Cdf cdf_of) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(last - first + 1));
    for (long k = first; k <= last; ++k) values.push_back(cdf_of(k));
    return values;
}

Distribution parse_named(const std::string& spec) {
    const std::size_t colon = spec.find(':');
    const std::string name = spec.substr(0, colon);
    const std::string parameters = colon == std::string::npos ? "" : spec.substr(colon + 1);
    using namespace boost::math;
    if (name == "uniform") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[0] < p[1])) invalid("distribution uniform:a,b needs a < b");
        return continuous(uniform_distribution<>(p[0], p[1]), spec);
    }
    if (name == "normal") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[1] > 0)) invalid("distribution normal:mu,sigma needs sigma > 0");
        return continuous(normal_distribution<>(p[0], p[1]), spec);
    }
    if (name == "exponential") {
        const auto p = parse_parameters(name, parameters, 1);
        if (!(p[0] > 0)) invalid("distribution exponential:rate needs rate > 0");
        return continuous(exponential_distribution<>(p[0]), spec);
    }
    if (name == "binomial") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(is_whole(p[0]) && p[0] >= 0 && p[0] <= max_support_points)) {
            invalid("distribution binomial:n,p needs a whole n from 0 to 10^7");
        }
        if (!(p[1] >= 0 && p[1] <= 1)) invalid("distribution binomial:n,p needs 0 <= p <= 1");
        const binomial_distribution<> d(p[0], p[1]);
        return detail::integer_distribution(
            0, cumulative(0, static_cast<long>(p[0]), [d](long k) { return cdf(d, static_cast<double>(k)); }), spec);
    }
    if (name == "poisson") {
        const auto p = parse_parameters(name, parameters, 1);
        if (!(p[0] > 0 && p[0] <= max_support_points)) invalid("distribution poisson:lambda needs 0 < lambda <= 10^7");
        const poisson_distribution<> d(p[0]);
        // The support ends, for the band, where less than negligible_tail is left above.
        long last = static_cast<long>(p[0]);
        while (cdf(complement(d, static_cast<double>(last))) >= negligible_tail) last += 1 + last / 64;
        return detail::integer_distribution(
            0, cumulative(0, last, [d](long k) { return cdf(d, static_cast<double>(k)); }), spec);
    }
    if (name == "discrete-uniform") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(is_whole(p[0]) && is_whole(p[1]) && p[0] <= p[1] && p[1] - p[0] <= max_support_points)) {
            invalid("distribution discrete-uniform:a,b needs whole numbers a <= b, at most 10^7 apart");
        }
        const long a = static_cast<long>(p[0]), b = static_cast<long>(p[1]);
        const double count = static_cast<double>(b - a + 1);
        return detail::integer_distribution(
            a, cumulative(a, b, [a, count](long k) { return static_cast<double>(k - a + 1) / count; }), spec);
    }
    invalid("unknown distribution '" + name +
            "' (expected uniform, normal, exponential, binomial, poisson, discrete-uniform or file:PATH)");
}
}  // namespace

Distribution Distribution::parse(const std::string& spec) {
    if (spec.rfind("file:", 0) == 0) return from_file(spec.substr(5));
    return parse_named(spec);
}

Distribution Distribution::from_file(const std::string& path) {
    errno = 0;
    std::ifstream in(path);
    const std::string reason = detail::unreadable_reason(path, in.is_open());
    if (!reason.empty()) invalid("cannot read distribution file '" + path + "': " + reason);
    struct Entry {
        double x, left, right;
        int line;
    };
    std::vector<Entry> entries;
    bool atoms = false, others = false;
    double total = 0;
    std::string text;
    int line = 0;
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
            double v = 0;
            const NumberError error = parse_double(word, v);
            if (error == NumberError::underflow) fail("'" + word + "' " + describe(error));
            if (error != NumberError::none) fail("'" + word + "' is not a finite number");
            numbers.push_back(v);
        }
        if (kind == "atom") {
            if (numbers.size() != 2) fail("expected: atom X P");
            if (!(numbers[1] > 0 && numbers[1] <= 1)) fail("the probability of an atom must lie in (0, 1]");
            atoms = true;
            // The running sum is formed below, in x order: the file may list atoms in any order.
            entries.push_back({numbers[0], 0, numbers[1], line});
        } else if (kind == "jump") {
            if (numbers.size() != 3) fail("expected: jump X F(X-) F(X)");
            if (!(0 <= numbers[1] && numbers[1] < numbers[2] && numbers[2] <= 1)) fail("need 0 <= F(X-) < F(X) <= 1");
            others = true;
            entries.push_back({numbers[0], numbers[1], numbers[2], line});
        } else if (kind == "point") {
            if (numbers.size() != 2) fail("expected: point X F");
            if (!(0 <= numbers[1] && numbers[1] <= 1)) fail("need 0 <= F <= 1");
            others = true;
            entries.push_back({numbers[0], numbers[1], numbers[1], line});
        } else {
            fail("unknown entry '" + kind + "' (expected atom, jump or point)");
        }
        if (atoms && others) fail("atom lines cannot be mixed with jump and point lines");
    }
    if (in.bad()) invalid("cannot read distribution file '" + path + "': " + std::strerror(errno));
    if (entries.empty()) invalid("distribution file '" + path + "' has no entries");
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    if (atoms) {
        for (Entry& e : entries) {
            const double p = e.right;
            e.left = total;
            e.right = total + p;
            total += p;
        }
        if (std::fabs(total - 1) > 1e-12) {
            invalid("distribution file '" + path + "': the atoms' probabilities sum to " + std::to_string(total) +
                    ", not 1");
        }
        // The rounding of the running sum must not leave F short of 1.
        entries.back().right = 1;
    }
    std::vector<double> xs, left, right;
    std::vector<Jump> jumps;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        line = e.line;
        if (i > 0 && e.x == entries[i - 1].x) fail("a second entry at the same X");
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
    if (atoms) return step_function(xs, right);
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (left[i] == right[i]) points.emplace_back(xs[i], right[i]);
    }
    return piecewise_linear(jumps, points);
}

}  // namespace bandcore
