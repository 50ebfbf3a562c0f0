// Distribution::parse and Distribution::from_file: the text forms of a hypothesised F.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/math/distributions/bernoulli.hpp>
#include <boost/math/distributions/beta.hpp>
#include <boost/math/distributions/binomial.hpp>
#include <boost/math/distributions/cauchy.hpp>
#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/exponential.hpp>
#include <boost/math/distributions/gamma.hpp>
#include <boost/math/distributions/geometric.hpp>
#include <boost/math/distributions/hypergeometric.hpp>
#include <boost/math/distributions/laplace.hpp>
#include <boost/math/distributions/logistic.hpp>
#include <boost/math/distributions/lognormal.hpp>
#include <boost/math/distributions/negative_binomial.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <boost/math/distributions/weibull.hpp>

#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/sample_file.hpp>
#include <bandcore/text_conversions.hpp>

#include "io/file_reason.hpp"
#include "io/input_text.hpp"
#include "ks/distribution_model.hpp"

namespace bandcore {
namespace {
using detail::DistributionModel;
using Jump = Distribution::Jump;

// A support listed further than max_support_points (10^7, distribution.hpp) points is refused.

// The band ignores what is left above the listed support once it is below this.
constexpr double negligible_tail = 1e-18;

// Being noreturn, it can end a function that returns a value, as in parse_named, without a return
// statement after it.
[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }
// Splits the text at commas and insists on exactly `count` numbers. An empty text gives no pieces,
// so a family named without parameters fails on the count, not on a number.
std::vector<double> parse_parameters(const std::string& name, const std::string& text, std::size_t count) {
    std::vector<double> values;
    std::stringstream pieces(text);
    std::string piece;
    while (std::getline(pieces, piece, ',')) {
        // "normal:0, 1" as people write it: spaces after a comma do not matter.
        piece.erase(0, piece.find_first_not_of(" \t"));
        double v = 0;
        const NumberError error = parse_double(piece, v);
        // Underflow gets its own wording because the piece is a number, only too small to hold.
        // The other errors, overflow and infinities among them, share the message below, so the
        // families receive finite parameters only.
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

// Upper limit for both parameters of beta; the reason stands at the check in parse_named.
constexpr double max_beta_parameter = 1e15;

// The 1e9 bound keeps a later cast to long in range even where long has 32 bits. It also rejects
// infinities, which equal their own floor.
bool is_whole(double x) { return std::floor(x) == x && std::fabs(x) < 1e9; }

// A continuous family of Boost.Math: F(x) clamped to the family's range. Where Boost cannot
// evaluate F (gamma:1e26,1e27: its tgamma overflows), that is an input error of the spec that
// names it, not Boost's own text about tgamma<long double>.
template <typename Boost>
class ContinuousModel final : public DistributionModel {
public:
    // The base gets an empty jump list, since a continuous F has no atoms.
    ContinuousModel(Boost d, std::string name) : DistributionModel({}, std::move(name)), d_(d) {}
    // NaN passes through, and the infinities are answered before Boost is asked. Other arguments
    // are clamped because Boost raises a domain error outside a family's range: for beta, x = 2 is
    // evaluated at 1 and gives 1, and x = -3 is evaluated at 0 and gives 0.
    double cdf(double x) const override {
        if (std::isnan(x)) return x;
        if (std::isinf(x)) return x < 0 ? 0 : 1;
        const auto range = boost::math::range(d_);
        try {
            return boost::math::cdf(d_, std::clamp(x, range.first, range.second));
        } catch (const std::exception&) {
            // The classic locale keeps the decimal point in the message whatever the global locale
            // is.
            std::ostringstream where;
            where.imbue(std::locale::classic());
            where << x;
            invalid("distribution " + name() + ": its distribution function cannot be evaluated at " + where.str() +
                    " with these parameters");
        }
    }
    // F has no jumps here, so its limit from the left is its value.
    double left_limit(double x) const override { return cdf(x); }

private:
    Boost d_;
};

// Lets the compiler deduce the Boost type, so each branch of parse_named passes only the
// distribution and the spec that becomes its name.
template <typename Boost>
Distribution continuous(Boost d, const std::string& name) {
    return detail::DistributionAccess::wrap(std::make_shared<ContinuousModel<Boost>>(d, name));
}

// F(first), F(first + 1), ... of a distribution on whole numbers, up to `last`.
template <typename Cdf>
std::vector<double> cumulative(long first, long last, Cdf cdf_of) {
    std::vector<double> values;
    // Needs first <= last: the difference is cast to an unsigned size. From 3 to 5 this reserves 3
    // values.
    values.reserve(static_cast<std::size_t>(last - first + 1));
    for (long k = first; k <= last; ++k) values.push_back(cdf_of(k));
    return values;
}

// The last whole number of a support 0, 1, 2, ... that the band needs: the first k from `from`
// on with P(X > k) < negligible_tail, searched in growing strides. A support longer than
// max_support_points is refused.
template <typename UpperTail>
long support_end(const std::string& what, long from, UpperTail above) {
    // The stride is 1 below 64 and then grows by about 1/64 of the position (at 640 it is 11), so
    // a far end is reached in few steps. The result can pass the first qualifying k by less than
    // one stride, which only lists a few more points.
    long last = std::max(from, 0L);
    while (above(last) >= negligible_tail) {
        last += 1 + last / 64;
        // Tested after each stride and before the tail is evaluated again, so a heavy tail ends in
        // an error rather than a very long search.
        if (static_cast<double>(last) > max_support_points) {
            invalid("distribution " + what + ": the support up to a tail of 1e-18 has more than 10^7 points");
        }
    }
    return last;
}

// Where support_end starts: the mean, which must itself lie within the longest support listed
// (a geometric:1e-31 has mean 1e31, which no long holds).
long support_search_start(const std::string& what, double mean) {
    // The negated form also catches a NaN mean. The cast below needs this check, as converting a
    // double beyond the range of long is undefined.
    if (!(mean <= max_support_points)) {
        invalid("distribution " + what + ": the support up to a tail of 1e-18 has more than 10^7 points");
    }
    return static_cast<long>(mean);
}

// The first count of the support worth listing: the smallest k in [first, last] with
// F(k) >= negligible_tail. Below it F is taken as 0 (the at most 1e-18 below goes to the jump
// at k), so that a Poisson(10^7) lists 6 * 10^4 counts, not 10^7.
template <typename Cdf>
long support_start(long first, long last, Cdf cdf_of) {
    // Bisection relies on F never decreasing. With first = 0, last = 10 and the threshold reached
    // at 3, it tries 5 (hi = 5), 2 (lo = 2) and 3 (hi = 3), then returns 3. This early return sets
    // up the invariant F(lo) < tail.
    if (cdf_of(first) >= negligible_tail) return first;
    long lo = first, hi = last;  // F(lo) < tail <= F(hi) (F(last) = 1)
    while (hi - lo > 1) {
        const long mid = lo + (hi - lo) / 2;
        (cdf_of(mid) >= negligible_tail ? hi : lo) = mid;
    }
    return hi;
}

// The empirical distribution of a reference sample: a jump of k/m at each distinct value
// that appears k times among the m values.
Distribution empirical(const std::string& path, const std::string& spec) {
    std::vector<double> sample = read_sample_file(path);
    std::sort(sample.begin(), sample.end());
    std::vector<double> atoms, values;
    const double m = static_cast<double>(sample.size());
    for (std::size_t i = 0; i < sample.size(); ++i) {
        // Only the last of a run of equal values is kept, because there i + 1 counts all values up
        // to and including it. The sample 1, 2, 2, 5 gives atoms 1, 2, 5 with F = 0.25, 0.75, 1.
        if (i + 1 < sample.size() && sample[i + 1] == sample[i]) continue;
        atoms.push_back(sample[i]);
        values.push_back(static_cast<double>(i + 1) / m);
    }
    values.back() = 1;
    // Same model as Distribution::step_function, under the spec's name.
    Distribution F = Distribution::step_function(atoms, values);
    // The name is changed in the model that F already points to, so the returned copy can be
    // dropped. This is allowed only while no other Distribution shares the model.
    detail::DistributionAccess::rename(F, spec);
    return F;
}

// Splits the spec at its first colon and tries the family names in turn. Each branch checks its
// parameters before it constructs the Boost distribution, so that a bad value is reported in terms
// of the spec and not by an exception from Boost. Continuous families are wrapped as they are;
// discrete ones are turned into a list of cumulative values.
Distribution parse_named(const std::string& spec) {
    const std::size_t colon = spec.find(':');
    const std::string name = spec.substr(0, colon);
    // Without a colon the parameters are empty, and as each family takes at least one,
    // parse_parameters then reports how many are needed.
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
        // The parameter is the rate, not the mean: exponential:2 has mean 0.5.
        return continuous(exponential_distribution<>(p[0]), spec);
    }
    if (name == "binomial") {
        const auto p = parse_parameters(name, parameters, 2);
        // The limit on n also bounds the length of the list and makes the cast to long below
        // exact.
        if (!(is_whole(p[0]) && p[0] >= 0 && p[0] <= max_support_points)) {
            invalid("distribution binomial:n,p needs a whole n from 0 to 10^7");
        }
        if (!(p[1] >= 0 && p[1] <= 1)) invalid("distribution binomial:n,p needs 0 <= p <= 1");
        const binomial_distribution<> d(p[0], p[1]);
        const auto F = [d](long k) { return cdf(d, static_cast<double>(k)); };
        const long n = static_cast<long>(p[0]);
        // Both ends where less than negligible_tail is left beyond them.
        long last = std::min(n, static_cast<long>(p[0] * p[1]));
        // The search climbs from the mean and is capped at n. For binomial:10,0.5 it goes from 5
        // up to 10, since P(X > 9) is still about 0.001. The tail is taken from the complement
        // because 1 - F(k) in doubles cannot resolve anything near 1e-18.
        while (last < n && cdf(complement(d, static_cast<double>(last))) >= negligible_tail) {
            last = std::min(n, last + 1 + last / 64);
        }
        // support_start needs F(last) to reach the threshold, which holds because almost nothing
        // is left above last. The lower end must therefore be sought after the upper one.
        const long first = support_start(0, last, F);
        return detail::integer_distribution(first, cumulative(first, last, F), spec);
    }
    if (name == "poisson") {
        const auto p = parse_parameters(name, parameters, 1);
        if (!(p[0] > 0 && p[0] <= max_support_points)) invalid("distribution poisson:lambda needs 0 < lambda <= 10^7");
        // The upper end is searched from the whole part of lambda without a limit of its own:
        // lambda is at most 10^7, and a Poisson tail falls off quickly beyond the mean.
        const poisson_distribution<> d(p[0]);
        // The support ends, for the band, where less than negligible_tail is left above.
        long last = static_cast<long>(p[0]);
        while (cdf(complement(d, static_cast<double>(last))) >= negligible_tail) last += 1 + last / 64;
        const auto F = [d](long k) { return cdf(d, static_cast<double>(k)); };
        const long first = support_start(0, last, F);
        return detail::integer_distribution(first, cumulative(first, last, F), spec);
    }
    if (name == "discrete-uniform") {
        const auto p = parse_parameters(name, parameters, 2);
        // Both ends are included, so a difference of 10^7 lists 10^7 + 1 points.
        if (!(is_whole(p[0]) && is_whole(p[1]) && p[0] <= p[1] && p[1] - p[0] <= max_support_points)) {
            invalid("distribution discrete-uniform:a,b needs whole numbers a <= b, at most 10^7 apart");
        }
        const long a = static_cast<long>(p[0]), b = static_cast<long>(p[1]);
        // Kept as a double so that the division below is not an integer one. For
        // discrete-uniform:1,6, F(3) = 3/6 = 0.5, and F(6) = 6/6 is exactly 1.
        const double count = static_cast<double>(b - a + 1);
        return detail::integer_distribution(
            a, cumulative(a, b, [a, count](long k) { return static_cast<double>(k - a + 1) / count; }), spec);
    }
    // Continuous families with two parameters, the second (or both) positive.
    if (name == "gamma") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[0] > 0 && p[1] > 0)) invalid("distribution gamma:shape,scale needs shape > 0 and scale > 0");
        return continuous(gamma_distribution<>(p[0], p[1]), spec);
    }
    if (name == "beta") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[0] > 0 && p[1] > 0)) invalid("distribution beta:a,b needs a > 0 and b > 0");
        // Boost.Math's incomplete beta iterates about sqrt(a) times when a and b are both
        // large, seconds from 1e19 on and past int's range from 1e21 (found by fuzzing); beyond
        // 1e15 the law is a point mass to double precision anyway.
        if (!(p[0] <= max_beta_parameter && p[1] <= max_beta_parameter)) {
            invalid("distribution beta:a,b needs a and b at most 1e15");
        }
        return continuous(beta_distribution<>(p[0], p[1]), spec);
    }
    if (name == "lognormal") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[1] > 0)) invalid("distribution lognormal:mu,sigma needs sigma > 0");
        // mu and sigma belong to the logarithm of the variable, not to the variable: lognormal:0,1
        // has median 1.
        return continuous(lognormal_distribution<>(p[0], p[1]), spec);
    }
    if (name == "weibull") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[0] > 0 && p[1] > 0)) invalid("distribution weibull:shape,scale needs shape > 0 and scale > 0");
        return continuous(weibull_distribution<>(p[0], p[1]), spec);
    }
    if (name == "chi-squared") {
        const auto p = parse_parameters(name, parameters, 1);
        if (!(p[0] > 0)) invalid("distribution chi-squared:k needs k > 0");
        return continuous(chi_squared_distribution<>(p[0]), spec);
    }
    if (name == "student-t") {
        const auto p = parse_parameters(name, parameters, 1);
        if (!(p[0] > 0)) invalid("distribution student-t:nu needs nu > 0");
        return continuous(students_t_distribution<>(p[0]), spec);
    }
    if (name == "logistic") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[1] > 0)) invalid("distribution logistic:mu,s needs s > 0");
        return continuous(logistic_distribution<>(p[0], p[1]), spec);
    }
    if (name == "cauchy") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[1] > 0)) invalid("distribution cauchy:x0,gamma needs gamma > 0");
        return continuous(cauchy_distribution<>(p[0], p[1]), spec);
    }
    if (name == "laplace") {
        const auto p = parse_parameters(name, parameters, 2);
        if (!(p[1] > 0)) invalid("distribution laplace:mu,b needs b > 0");
        return continuous(laplace_distribution<>(p[0], p[1]), spec);
    }
    if (name == "negative-binomial") {
        const auto p = parse_parameters(name, parameters, 2);
        // r need not be whole, unlike the counts of the binomial and hypergeometric branches.
        if (!(p[0] > 0 && p[0] <= max_support_points))
            invalid("distribution negative-binomial:r,p needs 0 < r <= 10^7");
        if (!(p[1] > 0 && p[1] <= 1)) invalid("distribution negative-binomial:r,p needs 0 < p <= 1");
        const negative_binomial_distribution<> d(p[0], p[1]);
        // Boost counts the failures before the r-th success, so the support starts at 0 and the
        // mean is r(1 - p)/p, 9 for r = 3 and p = 0.25. With p = 1 there are no failures, and the
        // support is the single point 0.
        const long last = p[1] == 1 ? 0 : support_end(name, support_search_start(name, mean(d)), [d](long k) {
            return cdf(complement(d, static_cast<double>(k)));
        });
        const auto F = [d](long k) { return cdf(d, static_cast<double>(k)); };
        const long first = support_start(0, last, F);
        return detail::integer_distribution(first, cumulative(first, last, F), spec);
    }
    if (name == "geometric") {
        const auto p = parse_parameters(name, parameters, 1);
        if (!(p[0] > 0 && p[0] <= 1)) invalid("distribution geometric:p needs 0 < p <= 1");
        // Counts the failures before the first success, so 0 is a possible value: geometric:0.25
        // has F(0) = 0.25 and mean 3.
        const geometric_distribution<> d(p[0]);
        const long last = p[0] == 1 ? 0 : support_end(name, support_search_start(name, mean(d)), [d](long k) {
            return cdf(complement(d, static_cast<double>(k)));
        });
        const auto F = [d](long k) { return cdf(d, static_cast<double>(k)); };
        const long first = support_start(0, last, F);
        return detail::integer_distribution(first, cumulative(first, last, F), spec);
    }
    if (name == "hypergeometric") {
        const auto p = parse_parameters(name, parameters, 3);
        // These bounds make the casts to unsigned below exact and give a support with at least one
        // point.
        if (!(is_whole(p[0]) && is_whole(p[1]) && is_whole(p[2]) && p[0] >= 1 && p[0] <= max_support_points &&
              p[1] >= 0 && p[1] <= p[0] && p[2] >= 0 && p[2] <= p[0])) {
            invalid("distribution hypergeometric:N,K,n needs whole numbers 0 <= K <= N, 0 <= n <= N, 1 <= N <= 10^7");
        }
        const auto N = static_cast<unsigned>(p[0]), K = static_cast<unsigned>(p[1]),
                   draws = static_cast<unsigned>(p[2]);
        // Boost takes the marked items, the draws and then the total, which is not the order N, K,
        // n of the spec.
        const hypergeometric_distribution<> d(K, draws, N);
        // When the draws outnumber the unmarked items, some marked ones must be drawn: N = 10, K =
        // 7, n = 5 gives a support from 2 to 5. The sum is formed in long because in unsigned it
        // would wrap whenever n + K < N.
        const long lowest = std::max(0L, static_cast<long>(draws) + static_cast<long>(K) - static_cast<long>(N));
        const long highest = std::min<long>(draws, K);
        const auto F = [d](long k) { return cdf(d, static_cast<unsigned>(k)); };
        long last = highest;
        {  // the upper end where less than negligible_tail is left above, by bisection
            // hi always has a tail below the threshold, as nothing lies above highest. lo starts
            // untested. For N = 10, K = 7, n = 5 the tails at 3 and 4 are both large, so lo moves
            // to 4 and last stays 5.
            long lo = lowest, hi = highest;
            while (hi - lo > 1) {
                const long mid = lo + (hi - lo) / 2;
                (cdf(complement(d, static_cast<unsigned>(mid))) < negligible_tail ? hi : lo) = mid;
            }
            // The loop never evaluates its starting lo, so if lo has not moved it may itself
            // qualify and must be tested here. This also covers a support of one point, where the
            // loop does not run.
            if (cdf(complement(d, static_cast<unsigned>(lo))) < negligible_tail) hi = lo;
            last = hi;
        }
        const long first = support_start(lowest, last, F);
        return detail::integer_distribution(first, cumulative(first, last, F), spec);
    }
    if (name == "bernoulli") {
        const auto p = parse_parameters(name, parameters, 1);
        if (!(p[0] >= 0 && p[0] <= 1)) invalid("distribution bernoulli:p needs 0 <= p <= 1");
        // Only the points of positive probability: p = 0 has no atom at 1.
        if (p[0] == 0) return detail::integer_distribution(0, {1.0}, spec);
        // The list holds F and not the probabilities: bernoulli:0.3 passes F(0) = 0.7 and F(1) =
        // 1.
        return detail::integer_distribution(0, {1 - p[0], 1.0}, spec);
    }
    // Reached when no name matched. The list is written by hand, so a family added above has to be
    // added here too.
    invalid("unknown distribution '" + name +
            "' (expected uniform, normal, exponential, gamma, beta, lognormal, weibull, chi-squared, student-t, "
            "logistic, cauchy, laplace, binomial, poisson, negative-binomial, geometric, hypergeometric, "
            "discrete-uniform, bernoulli, empirical:PATH or file:PATH)");
}
}  // namespace

// rfind with position 0 can match only at the start, so it serves as a prefix test. The numbers 10
// and 5 are the lengths of "empirical:" and "file:". The rounding form receives the whole spec,
// prefix included.
Distribution Distribution::parse(const std::string& spec) {
    if (spec.rfind("round:", 0) == 0) return detail::rounded_distribution(spec);
    if (spec.rfind("empirical:", 0) == 0) return empirical(spec.substr(10), spec);
    Distribution F = spec.rfind("file:", 0) == 0 ? from_file(spec.substr(5)) : parse_named(spec);
    // Puts the full spec in place of any name from_file gave. It edits the model in place, which
    // is sound only because F was built just above.
    detail::DistributionAccess::rename(F, spec);
    return F;
}

// Reads the lines into entries, sorts them by X and only then checks them against each other, so
// lines may come in any order. Atom lines lead to a discrete distribution, jump and point lines to
// a piecewise linear one.
Distribution Distribution::from_file(const std::string& path) {
    // Cleared so that a value left by an earlier call is not taken for the reason of a failure
    // here.
    errno = 0;
    std::ifstream in(path);
    const std::string reason = detail::unreadable_reason(path, in.is_open());
    if (!reason.empty()) invalid("cannot read distribution file '" + path + "': " + reason);
    // left is F(X-) and right is F(X). The line number travels with the entry so that errors found
    // after sorting can still name the line in the file.
    struct Entry {
        double x, left, right;
        int line;
    };
    std::vector<Entry> entries;  // jump and point lines: F's values
    std::vector<Entry> atoms;    // atom lines: x and the probability (in `right`)
    std::string text;
    int line = 0;
    // Reads `line` by reference when called. The passes after the reading loop therefore set
    // `line` to the entry at hand before they call fail, which throws and does not return.
    const auto fail = [&](const std::string& why) -> void {
        invalid("distribution file '" + path + "', line " + std::to_string(line) + ": " + why);
    };
    while (std::getline(in, text)) {
        ++line;
        // A byte order mark left in place would stick to the first word and make its kind unknown.
        if (line == 1) detail::drop_byte_order_mark(text);
        if (line > 1000000) fail("more than a million lines");
        // A comment may start anywhere, even right after a number: "atom 1 0.5#half" reads as
        // "atom 1 0.5".
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::string kind;
        // Blank lines and lines with only a comment have no first word. They are skipped but still
        // count as lines.
        if (!(words >> kind)) continue;
        std::vector<double> numbers;
        std::string word;
        while (words >> word) {
            double v = 0;
            const NumberError error = parse_double(word, v);
            if (error == NumberError::underflow) fail("'" + detail::escaped(word) + "' " + describe(error));
            if (error != NumberError::none) fail("'" + detail::escaped(word) + "' is not a finite number");
            numbers.push_back(v);
        }
        if (kind == "atom") {
            if (numbers.size() != 2) fail("expected: atom X P");
            if (!(numbers[1] > 0 && numbers[1] <= 1)) fail("the probability of an atom must lie in (0, 1]");
            atoms.push_back({numbers[0], 0, numbers[1], line});
        } else if (kind == "jump") {
            if (numbers.size() != 3) fail("expected: jump X F(X-) F(X)");
            // The inequality between the two values is strict; an X where F does not jump is
            // written as a point.
            if (!(0 <= numbers[1] && numbers[1] < numbers[2] && numbers[2] <= 1)) fail("need 0 <= F(X-) < F(X) <= 1");
            entries.push_back({numbers[0], numbers[1], numbers[2], line});
        } else if (kind == "point") {
            if (numbers.size() != 2) fail("expected: point X F");
            if (!(0 <= numbers[1] && numbers[1] <= 1)) fail("need 0 <= F <= 1");
            // Equal left and right values mark the entry as a point; the last pass tells it from a
            // jump by this alone.
            entries.push_back({numbers[0], numbers[1], numbers[1], line});
        } else {
            fail("unknown entry '" + detail::escaped(kind) + "' (expected atom, jump or point)");
        }
        // Checked after every line, so the error names the first line of the second kind.
        if (!atoms.empty() && !entries.empty()) fail("atom lines cannot be mixed with jump and point lines");
    }
    // The loop ends both at the end of the file and on a read error, and only the latter sets
    // bad(). It is tested before the check for no entries, so a failed read is not reported as an
    // empty file.
    if (in.bad()) invalid("cannot read distribution file '" + path + "': " + std::strerror(errno));
    if (entries.empty() && atoms.empty()) invalid("distribution file '" + path + "' has no entries");
    // Both sorts are stable, so entries at the same X keep their file order and the duplicate
    // error names the later line.
    const auto by_x = [](const Entry& a, const Entry& b) { return a.x < b.x; };
    if (!atoms.empty()) {
        // Atoms may come in any order: each probability belongs to its x.
        std::stable_sort(atoms.begin(), atoms.end(), by_x);
        std::vector<double> xs, probabilities;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            line = atoms[i].line;
            if (i > 0 && atoms[i].x == atoms[i - 1].x) fail("a second entry at the same X");
            xs.push_back(atoms[i].x);
            probabilities.push_back(atoms[i].right);
        }
        // The sum of the probabilities is not checked in this function; the last two arguments are
        // texts that describe the source and the quantity.
        return detail::discrete_distribution(xs, probabilities, "distribution file '" + path + "'",
                                             "the atoms' probabilities");
    }
    std::stable_sort(entries.begin(), entries.end(), by_x);
    std::vector<Jump> jumps;
    std::vector<std::pair<double, double>> points;
    double previous = 0;
    // Each entry must start no lower than the one before it ended. After "jump 1 0.2 0.5", "point
    // 2 0.4" fails because 0.4 < 0.5, while "point 2 0.5" passes and leaves F flat between them.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        line = e.line;
        if (i > 0 && e.x == entries[i - 1].x) fail("a second entry at the same X");
        if (i > 0 && e.left < previous) fail("F decreases here (the entries, taken in the order of X, must not)");
        previous = e.right;
        if (e.right > e.left) {
            jumps.push_back({e.x, e.left, e.right});
        } else {
            points.emplace_back(e.x, e.right);
        }
    }
    line = entries.front().line;
    // Front and back are the entries of smallest and largest X after sorting, not the first and
    // last lines of the file, hence the reset of `line` before each check.
    if (entries.front().left != 0) fail("F must start at 0 (F(X-) = 0 at the first X)");
    line = entries.back().line;
    if (entries.back().right != 1) fail("F must end at 1 (F = 1 at the last X)");
    // Both lists were filled from the sorted entries, so each is in strictly increasing order of
    // X.
    return piecewise_linear(jumps, points);
}

}  // namespace bandcore
