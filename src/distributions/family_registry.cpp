// The families of Distribution::parse, one entry each: description, checks, factory, and the
// fit and draw of the parametric bootstrap where it knows the family.

#include "distributions/family_registry.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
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
#include <boost/math/distributions/pareto.hpp>
#include <boost/math/distributions/poisson.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/distributions/uniform.hpp>
#include <boost/math/distributions/weibull.hpp>

#include <bandcore/errors.hpp>
#include <bandcore/text_conversions.hpp>

#include "distributions/distribution_model.hpp"
#include "distributions/likelihood_fits.hpp"

namespace bandcore::detail {
namespace {
// Keeps the table of named families and the functions that look an entry up, read its parameters
// from text, check them and write them back as a spec. A continuous entry wraps a Boost.Math law
// in ContinuousModel, which evaluates F on demand; a discrete one tabulates F and its upper tails
// over whole numbers for integer_distribution. Entries that can be fitted also estimate parameters
// from a sample and draw new samples from them. The table is built on first use and shared
// unchanged afterwards, so pointers into it stay valid. The factories count on
// check_family_parameters having passed.
[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

// Boost.Math's incomplete beta iterates about sqrt(a) times when a and b are both large,
// seconds from 1e19 on and past int's range from 1e21 (found by fuzzing); beyond 1e15 the law
// is a point mass to double precision anyway.
constexpr double max_beta_parameter = 1e15;

// Boost.Math's incomplete gamma gives up near the mode from a shape of about 1.6e10 on
// ("series evaluation exceeded 1000000 iterations"); the far tails are 0 and 1 from bounds of
// the family's own (gamma_far_tail). A chi-squared law of k degrees of freedom is gamma(k/2, 2).
constexpr double max_gamma_shape = 1e10;

// 17 significant digits are enough for any finite double to read back as the same value, at the
// price of longer text: 0.1 becomes 0.10000000000000001. The longest result, with sign and
// three-digit exponent, has 24 characters and fits the buffer.
std::string number_text(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// NaN fails the first comparison and infinity the second. The bound of 1e9 keeps the later
// conversion to long exact even where long has 32 bits.
bool is_whole(double x) { return std::floor(x) == x && std::fabs(x) < 1e9; }

// F and 1 - F at x, where a family knows them without Boost.Math.
struct Tails {
    // lower is F(x) and upper is 1 - F(x). Both are kept because a tiny upper tail would vanish in
    // 1 - lower.
    double lower, upper;
};

// Before Boost: where its evaluation would fail. Pareto's F is -powm1(scale / x, shape), and
// Boost's powm1 recurses without end for a subnormal or zero base (pareto:1e-30,10 at 1e300
// overflowed the stack); (scale / x)^shape = exp(shape (log scale - log x)) instead.
template <typename Boost>
std::optional<Tails> tails_before_boost(const Boost& /*d*/, double /*x*/) {
    // The general case, in which Boost is asked directly. Overload resolution prefers the plain
    // function for a particular law over this template, so a family gets its own treatment simply
    // by adding an overload.
    return std::nullopt;
}
std::optional<Tails> tails_before_boost(const boost::math::pareto_distribution<>& d, double x) {
    // A ratio in the normal range of double is left to Boost. For pareto:1e-30,10 at 1e300 the
    // ratio would be 1e-330, which underflows to 0, and the logarithms below take over.
    if (d.scale() / x >= std::numeric_limits<double>::min()) return std::nullopt;
    // The tail need not be negligible just because the ratio underflows. With shape 0.01 instead
    // of 10, the ratio 1e-330 gives log_upper of about -7.6, hence an upper tail of about 5e-4.
    // expm1 keeps F accurate when log_upper is close to 0.
    const double log_upper = d.shape() * (std::log(d.scale()) - std::log(x));
    return Tails{-std::expm1(log_upper), std::exp(log_upper)};
}

// After Boost failed: 0 and 1 in a far tail, where the tail is below the smallest double.
// Boost's incomplete gamma overflows its tgamma<long double> for shapes from about 1755 on
// when x is far from the mode (gamma:9469,2e9 at 0.5, found by fuzzing), although the tail
// there is far below 1e-308. The bounds (Abramowitz and Stegun 1964, 6.5.29 and 6.5.32: the
// series of P(a, z) and the asymptotic series of Q(a, z), whose terms fall geometrically)
//   P(a, z) <= z^a e^-z / Gamma(a + 1) / (1 - z / (a + 1))   for z < a + 1,
//   Q(a, z) <= z^(a-1) e^-z / Gamma(a) / (1 - (a - 1) / z)  for z > a - 1,
// decide it from log-gammas, which do not overflow.
constexpr double log_of_no_tail = -746;  // below log of the smallest subnormal double (-744.4)

// Answers only when a bound proves one tail too small for a double, and otherwise returns nothing,
// leaving the caller to report the failure. For gamma:9469,2e9 at 0.5, z = 2.5e-10 and log z is
// about -22.1, so log_p is about -286,600, far below -746, and the result is F = 0 with upper tail
// 1.
std::optional<Tails> gamma_far_tail(double shape, double x, double scale) {
    const double z = x / scale;
    // log z without the underflow of x / scale (gamma:3300,1e24 at 1e-20).
    const double log_z = z >= std::numeric_limits<double>::min() ? std::log(z) : std::log(x) - std::log(scale);
    // The condition keeps z / (shape + 1) below 1, so the last log1p has an argument above -1 and
    // the geometric bound applies.
    if (z < shape + 1) {
        const double log_p = shape * log_z - z - std::lgamma(shape + 1) - std::log1p(-z / (shape + 1));
        if (log_p < log_of_no_tail) return Tails{0, 1};
    }
    // Here (shape - 1) / z must lie in [0, 1), which is what the two conditions ensure. For shape
    // 1 the bound reduces to log_q = -z, the exact tail of the exponential law. Between shape - 1
    // and shape + 1 both bounds apply, and this one is tried when the first decides nothing.
    if (z > shape - 1 && shape >= 1) {
        const double log_q = (shape - 1) * log_z - z - std::lgamma(shape) - std::log1p(-(shape - 1) / z);
        if (log_q < log_of_no_tail) return Tails{1, 0};
    }
    return std::nullopt;
}
template <typename Boost>
std::optional<Tails> tails_after_boost(const Boost& /*d*/, double /*x*/) {
    // Laws without bounds of their own decide nothing here, so a failure in Boost becomes the
    // input error raised by cdf.
    return std::nullopt;
}
std::optional<Tails> tails_after_boost(const boost::math::gamma_distribution<>& d, double x) {
    return gamma_far_tail(d.shape(), x, d.scale());
}
std::optional<Tails> tails_after_boost(const boost::math::chi_squared_distribution<>& d, double x) {
    return gamma_far_tail(d.degrees_of_freedom() / 2, x, 2);
}

// A continuous family of Boost.Math: F(x) clamped to the family's range. Where Boost cannot
// evaluate F and the family's own tails do not decide it (gamma:1e26,1e27 at 1e53: its tgamma
// overflows), that is an input error of the spec that names it, not Boost's own text about
// tgamma<long double>.
template <typename Boost>
class ContinuousModel final : public DistributionModel {
public:
    // The list of jumps stays empty: a continuous law has no atoms, which is also why left_limit
    // and upper_tail_from simply repeat cdf and upper_tail.
    ContinuousModel(Boost d, std::string name) : DistributionModel({}, std::move(name)), d_(d) {}
    double cdf(double x) const override {
        // NaN has to leave first. It compares false with both ends of the support and would
        // otherwise slip through to Boost.
        if (std::isnan(x)) return x;
        if (std::isinf(x)) return x < 0 ? 0 : 1;
        // Outside the support F is 0 or 1 (Boost's Pareto refuses x below its scale).
        const auto support = boost::math::support(d_);
        // Including the end points themselves is right because a continuous law puts no
        // probability on a single point.
        if (x <= support.first) return 0;
        if (x >= support.second) return 1;
        // Must precede the try block: endless recursion overflows the stack and throws nothing
        // that a catch could handle.
        if (const auto known = tails_before_boost(d_, x)) return known->lower;
        const auto range = boost::math::range(d_);
        try {
            return boost::math::cdf(d_, std::clamp(x, range.first, range.second));
        } catch (const std::exception&) {
            if (const auto known = tails_after_boost(d_, x)) return known->lower;
            // The stream has its own classic locale so that x is written as 0.5 whatever the
            // program's global locale uses as decimal point or digit grouping.
            std::ostringstream where;
            where.imbue(std::locale::classic());
            where << x;
            invalid("distribution " + name() + ": its distribution function cannot be evaluated at " + where.str() +
                    " with these parameters");
        }
    }
    double left_limit(double x) const override { return cdf(x); }
    std::pair<double, double> support() const override {
        const auto ends = boost::math::support(d_);
        return {ends.first, ends.second};
    }
    // Follows the same order of cases as cdf but asks Boost for the complement, which keeps small
    // tails. For normal:0,1 at 10, 1 - F is 0 in double precision while the complement is about
    // 7.6e-24.
    double upper_tail(double x) const override {
        if (std::isnan(x)) return x;
        if (std::isinf(x)) return x < 0 ? 1 : 0;
        const auto support = boost::math::support(d_);
        if (x <= support.first) return 1;
        if (x >= support.second) return 0;
        if (const auto known = tails_before_boost(d_, x)) return known->upper;
        const auto range = boost::math::range(d_);
        try {
            return boost::math::cdf(boost::math::complement(d_, std::clamp(x, range.first, range.second)));
        } catch (const std::exception&) {
            if (const auto known = tails_after_boost(d_, x)) return known->upper;
            // When cdf fails too, it throws the error that names the distribution and x. When only
            // the complement failed, 1 - F serves as the tail.
            return 1 - cdf(x);  // reports what cannot be evaluated
        }
    }
    double upper_tail_from(double x) const override { return upper_tail(x); }

private:
    Boost d_;
};

template <typename Boost>
Distribution continuous(Boost d, const std::string& name) {
    return DistributionAccess::wrap(std::make_shared<ContinuousModel<Boost>>(d, name));
}

// A discrete Boost.Math family on whole numbers lowest .. highest, listed from `start` (its
// mean) outwards as far as the band needs it (integer_support).
template <typename Boost>
Distribution on_whole_numbers(const Boost& d, long lowest, long highest, double start, const std::string& name) {
    // F and above hold d by reference, so they may be used only while this call lasts. The tables
    // filled below are what the finished distribution is built from.
    const auto F = [&d](long k) { return boost::math::cdf(d, static_cast<double>(k)); };
    const auto above = [&d](long k) { return boost::math::cdf(boost::math::complement(d, static_cast<double>(k))); };
    const IntegerSupport support = integer_support(lowest, highest, start, F, above, "distribution " + name);
    std::vector<double> values, tails;
    values.reserve(static_cast<std::size_t>(support.last - support.first + 1));
    tails.reserve(values.capacity());
    // Both ends are included, so values[i] and tails[i] belong to the whole number support.first +
    // i.
    for (long k = support.first; k <= support.last; ++k) {
        values.push_back(F(k));
        // Where Boost cannot give the tail (geometric:1 overflows in log1p), 1 - F stands.
        try {
            tails.push_back(above(k));
        } catch (const std::exception&) {
            // A placeholder is pushed rather than the point skipped, since skipping would shift
            // each later tail to the wrong whole number.
            tails.push_back(std::numeric_limits<double>::quiet_NaN());
        }
    }
    // lowest and highest describe the whole support, not just the listed part, so that a whole
    // number beyond the listing still counts as an atom and not as a point without probability.
    return integer_distribution(support.first, values, tails, name, lowest, highest);
}

// The sample must not be empty: the division would be 0/0, which is NaN.
double mean_of(const std::vector<double>& sample) {
    double total = 0;
    for (double x : sample) total += x;
    return total / static_cast<double>(sample.size());
}

// Unlike is_whole this sets no limit on size, so 1e12 passes. It is also true for an empty sample.
bool all_whole(const std::vector<double>& sample) {
    return std::all_of(sample.begin(), sample.end(), [](double x) { return std::floor(x) == x; });
}

// Calls draw_one once per value, in order. The callers create their distribution object anew for
// each sample, so a value that std::normal_distribution may hold back for its next call does not
// leak into another sample, and the result depends only on the parameters, n and the state of the
// generator.
template <typename Random>
std::vector<double> draws(std::size_t n, Random&& draw_one) {
    std::vector<double> values(n);
    for (double& x : values) x = static_cast<double>(draw_one());
    return values;
}

// fixed_parameters has two jobs. Left at -1, it marks a family that cannot be fitted; 0 means that
// the fit estimates all parameters; 1 means that the first is given and the rest estimated, as for
// binomial, where n is known and p is not. The stored count is never negative, so fittable must be
// read to tell the first two cases apart.
Family family(std::string name, std::string scipy_name, std::vector<std::string> parameters, std::string description,
              bool discrete, int fixed_parameters = -1) {
    Family f;
    f.name = std::move(name);
    f.scipy_name = std::move(scipy_name);
    f.parameters = std::move(parameters);
    f.description = std::move(description);
    f.discrete = discrete;
    f.fittable = fixed_parameters >= 0;
    f.fixed_parameters = std::max(fixed_parameters, 0);
    return f;
}

constexpr bool not_fittable = false;
using Sample = std::vector<double>;
using Rng = std::mt19937_64;

// Each entry lists, by position, its description, its checks, the factory, the fit and the draw,
// with nullptr for the last two where the family is not fitted. The checks are tried in the order
// written, so the first one that fails supplies the message. A new family needs the order of its
// parameters to agree between the description, the checks and all the lambdas, which know them
// only as p[0], p[1] and so on.
std::vector<FamilyEntry> make_entries() {
    using namespace boost::math;
    std::vector<FamilyEntry> entries = {
        // Continuous families (Boost.Math).
        {family("uniform", "uniform", {"a", "b"}, "uniform on [a, b]", false, 0),
         {{[](const Parameters& p) { return p[0] < p[1]; }, "a < b"}},
         [](const Parameters& p, const std::string& name) {
             return continuous(uniform_distribution<>(p[0], p[1]), name);
         },
         [](const Sample& x, const Parameters&) -> Parameters {
             // The extremes are the maximum likelihood estimate: a narrower interval would exclude
             // a value, and a wider one would lower the density at all of them.
             const auto [low, high] = std::minmax_element(x.begin(), x.end());
             if (!(*low < *high)) invalid("uniform: all values are equal");
             return {*low, *high};
         },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             std::uniform_real_distribution<double> d(p[0], p[1]);
             return draws(n, [&] { return d(rng); });
         }},
        {family("normal", "norm", {"mu", "sigma"}, "normal", false, 0),
         {{[](const Parameters& p) { return p[1] > 0; }, "sigma > 0"}},
         [](const Parameters& p, const std::string& name) {
             return continuous(normal_distribution<>(p[0], p[1]), name);
         },
         [](const Sample& x, const Parameters&) -> Parameters {
             const double mean = mean_of(x);
             double squares = 0;
             for (double v : x) squares += (v - mean) * (v - mean);
             // Divides by the number of values, not by one less, which is the maximum likelihood
             // estimate. The sample 1, 3 has mean 2 and squares 2, so sigma is 1, not 1.41.
             const double sigma = std::sqrt(squares / static_cast<double>(x.size()));
             // Written as a negation so that a NaN sigma is refused along with 0.
             if (!(sigma > 0)) invalid("normal: all values are equal, sigma would be 0");
             return {mean, sigma};
         },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             std::normal_distribution<double> d(p[0], p[1]);
             return draws(n, [&] { return d(rng); });
         }},
        {family("exponential", "expon", {"rate"}, "exponential", false, 0),
         {{[](const Parameters& p) { return p[0] > 0; }, "rate > 0"}},
         [](const Parameters& p, const std::string& name) {
             return continuous(exponential_distribution<>(p[0]), name);
         },
         [](const Sample& x, const Parameters&) -> Parameters {
             if (*std::min_element(x.begin(), x.end()) < 0) invalid("exponential: the sample has negative values");
             const double mean = mean_of(x);
             // Negative values are already excluded, so a mean of 0 comes from a sample of zeros,
             // for which 1 / mean would be infinite.
             if (!(mean > 0)) invalid("exponential: the mean is 0");
             return {1 / mean};
         },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             std::exponential_distribution<double> d(p[0]);
             return draws(n, [&] { return d(rng); });
         }},
        {family("gamma", "gamma", {"shape", "scale"}, "gamma", false, 0),
         {{[](const Parameters& p) { return p[0] > 0 && p[1] > 0; }, "shape > 0 and scale > 0"},
          {[](const Parameters& p) { return p[0] <= max_gamma_shape; }, "shape at most 1e10"}},
         [](const Parameters& p, const std::string& name) {
             return continuous(gamma_distribution<>(p[0], p[1]), name);
         },
         [](const Sample& x, const Parameters&) { return fit_gamma(x); },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             // The standard library takes shape and then scale, as Boost does, so p can be passed
             // in the same order to both. The same is true of Weibull below.
             std::gamma_distribution<double> d(p[0], p[1]);
             return draws(n, [&] { return d(rng); });
         }},
        {family("beta", "beta", {"a", "b"}, "beta", false),
         {{[](const Parameters& p) { return p[0] > 0 && p[1] > 0; }, "a > 0 and b > 0"},
          {[](const Parameters& p) { return p[0] <= max_beta_parameter && p[1] <= max_beta_parameter; },
           "a and b at most 1e15"}},
         [](const Parameters& p, const std::string& name) { return continuous(beta_distribution<>(p[0], p[1]), name); },
         nullptr,
         nullptr},
        {family("lognormal", "lognorm", {"mu", "sigma"}, "log X normal with mean mu and deviation sigma", false, 0),
         {{[](const Parameters& p) { return p[1] > 0; }, "sigma > 0"}},
         [](const Parameters& p, const std::string& name) {
             return continuous(lognormal_distribution<>(p[0], p[1]), name);
         },
         [](const Sample& x, const Parameters&) { return fit_lognormal(x); },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             // mu and sigma describe log X in Boost and in the standard library alike, so neither
             // needs converting.
             std::lognormal_distribution<double> d(p[0], p[1]);
             return draws(n, [&] { return d(rng); });
         }},
        {family("weibull", "weibull_min", {"shape", "scale"}, "Weibull", false, 0),
         {{[](const Parameters& p) { return p[0] > 0 && p[1] > 0; }, "shape > 0 and scale > 0"}},
         [](const Parameters& p, const std::string& name) {
             return continuous(weibull_distribution<>(p[0], p[1]), name);
         },
         [](const Sample& x, const Parameters&) { return fit_weibull(x); },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             std::weibull_distribution<double> d(p[0], p[1]);
             return draws(n, [&] { return d(rng); });
         }},
        {family("chi-squared", "chi2", {"k"}, "chi-squared with k degrees of freedom", false),
         {{[](const Parameters& p) { return p[0] > 0; }, "k > 0"},
          {[](const Parameters& p) { return p[0] <= 2 * max_gamma_shape; }, "k at most 2e10"}},
         [](const Parameters& p, const std::string& name) {
             // The limit of 2e10 on k is the gamma limit seen through shape = k / 2.
             return continuous(chi_squared_distribution<>(p[0]), name);
         },
         nullptr,
         nullptr},
        {family("student-t", "t", {"nu"}, "Student's t with nu degrees of freedom", false),
         {{[](const Parameters& p) { return p[0] > 0; }, "nu > 0"}},
         [](const Parameters& p, const std::string& name) { return continuous(students_t_distribution<>(p[0]), name); },
         nullptr,
         nullptr},
        {family("logistic", "logistic", {"mu", "s"}, "logistic", false),
         {{[](const Parameters& p) { return p[1] > 0; }, "s > 0"}},
         [](const Parameters& p, const std::string& name) {
             return continuous(logistic_distribution<>(p[0], p[1]), name);
         },
         nullptr,
         nullptr},
        {family("cauchy", "cauchy", {"x0", "gamma"}, "Cauchy", false),
         {{[](const Parameters& p) { return p[1] > 0; }, "gamma > 0"}},
         [](const Parameters& p, const std::string& name) {
             return continuous(cauchy_distribution<>(p[0], p[1]), name);
         },
         nullptr,
         nullptr},
        {family("laplace", "laplace", {"mu", "b"}, "Laplace", false),
         {{[](const Parameters& p) { return p[1] > 0; }, "b > 0"}},
         [](const Parameters& p, const std::string& name) {
             return continuous(laplace_distribution<>(p[0], p[1]), name);
         },
         nullptr,
         nullptr},
        {family("pareto", "pareto", {"scale", "shape"}, "Pareto: 1 - (scale/x)^shape from x = scale on", false),
         {{[](const Parameters& p) { return p[0] > 0 && p[1] > 0; }, "scale > 0 and shape > 0"}},
         [](const Parameters& p, const std::string& name) {
             // Boost takes the scale first, matching the spec. As a check on the order, pareto:2,3
             // at 4 gives 1 - (2/4)^3 = 0.875.
             return continuous(pareto_distribution<>(p[0], p[1]), name);
         },
         nullptr,
         nullptr},

        // Discrete families, on whole numbers.
        {family("binomial", "binom", {"n", "p"}, "successes in n trials", true, 1),
         {{[](const Parameters& p) { return is_whole(p[0]) && p[0] >= 0 && p[0] <= max_support_points; },
           "a whole n from 0 to 10^7"},
          {[](const Parameters& p) { return p[1] >= 0 && p[1] <= 1; }, "0 <= p <= 1"}},
         [](const Parameters& p, const std::string& name) {
             const long n = static_cast<long>(p[0]);
             // The listing starts from the mean n p, which lies within 0 .. n for each allowed p:
             // binomial:10,0.3 starts from 3.
             return on_whole_numbers(binomial_distribution<>(p[0], p[1]), 0, n, p[0] * p[1], name);
         },
         [](const Sample& x, const Parameters& fixed) -> Parameters {
             const double trials = fixed[0];
             // binomial:0,p is a valid distribution, but a sample from it says nothing about p,
             // and the estimate would be 0/0.
             if (trials < 1) invalid("binomial: estimating p needs at least one trial");
             const auto [low, high] = std::minmax_element(x.begin(), x.end());
             // These limits also keep the estimate in [0, 1], because a mean between 0 and n
             // divided by n cannot leave it.
             if (*low < 0 || *high > trials || !all_whole(x)) {
                 invalid("binomial: the values must be whole numbers from 0 to " + number_text(trials));
             }
             // The given n is returned with the estimate, so the result is a complete parameter
             // list for make and draw. Values 2 and 4 out of 10 trials give {10, 0.3}.
             return {trials, mean_of(x) / trials};
         },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             std::binomial_distribution<long> d(static_cast<long>(p[0]), p[1]);
             return draws(n, [&] { return d(rng); });
         }},
        {family("poisson", "poisson", {"lambda"}, "Poisson", true, 0),
         {{[](const Parameters& p) { return p[0] > 0 && p[0] <= max_support_points; }, "0 < lambda <= 10^7"}},
         [](const Parameters& p, const std::string& name) {
             return on_whole_numbers(poisson_distribution<>(p[0]), 0, unbounded_support, p[0], name);
         },
         [](const Sample& x, const Parameters&) -> Parameters {
             if (*std::min_element(x.begin(), x.end()) < 0 || !all_whole(x)) {
                 invalid("poisson: the values must be whole numbers >= 0");
             }
             const double mean = mean_of(x);
             // A sample of zeros would give lambda = 0, which the family's own check does not
             // admit.
             if (!(mean > 0)) invalid("poisson: the mean is 0");
             return {mean};
         },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             std::poisson_distribution<long> d(p[0]);
             return draws(n, [&] { return d(rng); });
         }},
        {family("negative-binomial", "nbinom", {"r", "p"}, "failures before the r-th success", true, 0),
         {{[](const Parameters& p) { return p[0] > 0 && p[0] <= max_support_points; }, "0 < r <= 10^7"},
          {[](const Parameters& p) { return p[1] > 0 && p[1] <= 1; }, "0 < p <= 1"}},
         [](const Parameters& p, const std::string& name) {
             // Kept in a variable because both the listing and its starting point mean(d) = r (1 -
             // p) / p need it; r = 3 and p = 0.25 start from 9.
             const negative_binomial_distribution<> d(p[0], p[1]);
             // p = 1: a point mass at 0, where Boost's tail would take log(0).
             return on_whole_numbers(d, 0, p[1] == 1 ? 0 : unbounded_support, mean(d), name);
         },
         [](const Sample& x, const Parameters&) { return fit_negative_binomial(x); },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             // A Poisson count whose rate is gamma with shape r and scale (1 - p) / p: r need not
             // be whole, as std::negative_binomial_distribution needs.
             std::gamma_distribution<double> rate(p[0], (1 - p[1]) / p[1]);
             // The rate has mean r (1 - p) / p, the mean of the law itself: r = 3 and p = 0.25
             // give a scale of 3 and a mean of 9. Each value needs a fresh rate, hence a new
             // Poisson object per draw.
             return draws(n, [&] {
                 const double lambda = rate(rng);
                 // For a small r the gamma draw can underflow to 0, a mean
                 // std::poisson_distribution does not accept; the count for a rate of 0 is 0.
                 return lambda > 0 ? std::poisson_distribution<long>(lambda)(rng) : 0L;
             });
         }},
        {family("geometric", "", {"p"}, "failures before the first success", true),
         {{[](const Parameters& p) { return p[0] > 0 && p[0] <= 1; }, "0 < p <= 1"}},
         [](const Parameters& p, const std::string& name) {
             const geometric_distribution<> d(p[0]);
             // With p = 1 the support shrinks to the single point 0. Otherwise the listing starts
             // from the mean (1 - p) / p, which is 4 for p = 0.2.
             return on_whole_numbers(d, 0, p[0] == 1 ? 0 : unbounded_support, mean(d), name);
         },
         nullptr,
         nullptr},
        {family("hypergeometric", "hypergeom", {"N", "K", "n"},
                "successes in n draws without replacement from N items of which K are successes", true),
         {{[](const Parameters& p) {
               return is_whole(p[0]) && is_whole(p[1]) && is_whole(p[2]) && p[0] >= 1 && p[0] <= max_support_points &&
                      p[1] >= 0 && p[1] <= p[0] && p[2] >= 0 && p[2] <= p[0];
           },
           "whole numbers 0 <= K <= N, 0 <= n <= N, 1 <= N <= 10^7"}},
         [](const Parameters& p, const std::string& name) {
             // The check has established 0 <= K, n <= N <= 10^7 in whole numbers, so these
             // conversions neither wrap nor cut anything off.
             const auto N = static_cast<unsigned>(p[0]), K = static_cast<unsigned>(p[1]),
                        draws_made = static_cast<unsigned>(p[2]);
             // Boost's order is successes, draws, total, while the spec has N, K, n. All three are
             // unsigned, so the compiler would not notice a swap.
             const hypergeometric_distribution<> d(K, draws_made, N);
             // When draws and successes together exceed N, some successes must be drawn. N = 10, K
             // = 7, n = 6 gives 6 + 7 - 10 = 3 as lowest and min(6, 7) = 6 as highest. The terms
             // become long before the subtraction because an unsigned difference below 0 would
             // wrap to a huge number.
             const long lowest =
                 std::max(0L, static_cast<long>(draws_made) + static_cast<long>(K) - static_cast<long>(N));
             const long highest = std::min<long>(draws_made, K);
             // Boost's hypergeometric takes its counts as unsigned.
             const auto F = [&d](long k) { return cdf(d, static_cast<unsigned>(k)); };
             const auto above = [&d](long k) { return cdf(complement(d, static_cast<unsigned>(k))); };
             // The starting point is the mean n K / N, 4.2 for N = 10, K = 7, n = 6.
             const IntegerSupport support =
                 integer_support(lowest, highest, p[2] * p[1] / p[0], F, above, "distribution " + name);
             std::vector<double> values, tails;
             for (long k = support.first; k <= support.last; ++k) {
                 values.push_back(F(k));
                 tails.push_back(above(k));
             }
             return integer_distribution(support.first, values, tails, name, lowest, highest);
         },
         nullptr,
         nullptr},
        {family("discrete-uniform", "randint", {"a", "b"}, "uniform on the whole numbers a .. b", true, 0),
         {{[](const Parameters& p) {
               return is_whole(p[0]) && is_whole(p[1]) && p[0] <= p[1] && p[1] - p[0] <= max_support_points;
           },
           "whole numbers a <= b, at most 10^7 apart"}},
         [](const Parameters& p, const std::string& name) {
             const long a = static_cast<long>(p[0]), b = static_cast<long>(p[1]);
             const double count = static_cast<double>(b - a + 1);
             std::vector<double> values, tails;
             for (long k = a; k <= b; ++k) {
                 // Both columns come from counts, so neither inherits the rounding of the other.
                 // For discrete-uniform:1,6 at 2, F is 2/6 and the tail 4/6; at 6 they are exactly
                 // 1 and 0.
                 values.push_back(static_cast<double>(k - a + 1) / count);
                 tails.push_back(static_cast<double>(b - k) / count);
             }
             // All of a .. b is listed, so no lowest and highest are passed: there are no atoms
             // beyond the listing.
             return integer_distribution(a, values, tails, name);
         },
         [](const Sample& x, const Parameters&) -> Parameters {
             if (!all_whole(x)) invalid("discrete-uniform: the values must be whole numbers");
             const auto [low, high] = std::minmax_element(x.begin(), x.end());
             // A sample of equal values is accepted here, unlike for the continuous uniform, since
             // a = b is a valid point mass.
             return {*low, *high};
         },
         [](const Parameters& p, std::size_t n, Rng& rng) {
             std::uniform_int_distribution<long> d(static_cast<long>(p[0]), static_cast<long>(p[1]));
             return draws(n, [&] { return d(rng); });
         }},
        {family("bernoulli", "bernoulli", {"p"}, "1 with probability p, else 0", true),
         {{[](const Parameters& p) { return p[0] >= 0 && p[0] <= 1; }, "0 <= p <= 1"}},
         [](const Parameters& p, const std::string& name) {
             // Only the points of positive probability: p = 0 has no atom at 1.
             if (p[0] == 0) return integer_distribution(0, {1.0}, name);
             // The tail at 0 is p itself, not 1 - (1 - p): for p = 1e-20 the subtraction would
             // round to 0.
             return integer_distribution(0, {1 - p[0], 1.0}, {p[0], 0.0}, name);
         },
         nullptr,
         nullptr},
    };
    // The conditions shown in the help are assembled from the same texts as the error messages, so
    // the two cannot drift apart. Gamma ends up with "shape > 0 and scale > 0; shape at most
    // 1e10".
    for (FamilyEntry& entry : entries) {
        for (const ParameterCheck& check : entry.checks) {
            entry.family.conditions += (entry.family.conditions.empty() ? "" : "; ") + std::string(check.needs);
        }
        // Ties the fixed_parameters argument of family() to the presence of both functions: giving
        // only one of them, or forgetting the argument, stops a build with assertions enabled.
        assert(entry.family.fittable == (entry.fit != nullptr && entry.draw != nullptr));
    }
    return entries;
}
}  // namespace

// The static is initialised once, on the first call, even when several threads arrive together.
// Nothing may alter the vector later, because callers keep pointers to its elements and
// find_family computes indices from them.
const std::vector<FamilyEntry>& family_entries() {
    static const std::vector<FamilyEntry> entries = make_entries();
    return entries;
}

// Compares the whole name, with case. The result points into the shared table, so the caller must
// not delete it; nullptr means an unknown name.
const FamilyEntry* find_family_entry(const std::string& name) {
    for (const FamilyEntry& entry : family_entries()) {
        if (entry.family.name == name) return &entry;
    }
    return nullptr;
}

// The program's own names take precedence: scipy names are tried only after a full pass over the
// table has found nothing. "normal" is found in the first pass, "norm" in the second.
const FamilyEntry* find_family_entry_or_scipy_name(const std::string& name) {
    if (const FamilyEntry* entry = find_family_entry(name)) return entry;
    for (const FamilyEntry& entry : family_entries()) {
        if (!name.empty() && entry.family.scipy_name == name) return &entry;
    }
    return nullptr;
}

Parameters parse_family_parameters(const std::string& family, const std::string& text, std::size_t count) {
    Parameters values;
    // Every comma separates two pieces, a last one too ("normal:0,1," has an empty third
    // piece, as "normal:0,1, " has), which std::getline would drop.
    for (std::size_t start = 0; !text.empty() && start <= text.size();) {
        // min turns "no further comma" into the end of the text, after which start is size + 1 and
        // the loop stops. For "0,1," start runs through 0, 2, 4 and 5; the round at 4, the size of
        // the text, yields the empty third piece.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        std::string piece = text.substr(start, comma - start);
        start = comma + 1;
        // "normal:0, 1" as people write it: spaces after a comma do not matter.
        piece.erase(0, piece.find_first_not_of(" \t"));
        double v = 0;
        const NumberError error = parse_double(piece, v);
        if (error == NumberError::underflow) invalid("distribution " + family + ": '" + piece + "' " + describe(error));
        if (error != NumberError::none) invalid("distribution " + family + ": '" + piece + "' is not a number");
        values.push_back(v);
    }
    // The count is compared only after the pieces are read, so a malformed number is reported
    // ahead of a wrong count. Empty text yields no pieces and ends here for families that take
    // parameters.
    if (values.size() != count) {
        invalid("distribution " + family + " takes " + std::to_string(count) + " parameter" + (count > 1 ? "s" : "") +
                ", separated by commas");
    }
    return values;
}

// Needs as many values in p as the family has parameters, because the conditions index p without
// looking at its size; parse_family_parameters guarantees that. Stops at the first condition that
// fails.
void check_family_parameters(const FamilyEntry& entry, const Parameters& p) {
    for (const ParameterCheck& check : entry.checks) {
        if (!check.holds(p)) invalid("distribution " + entry.family.usage() + " needs " + check.needs);
    }
}

// The inverse of parsing: normal with 0 and 0.5 becomes "normal:0,0.5". The digits written by
// number_text let the spec reproduce exactly the same parameters.
std::string family_spec(const std::string& family, const Parameters& p) {
    std::string spec = family + ":";
    for (std::size_t i = 0; i < p.size(); ++i) spec += (i ? "," : "") + number_text(p[i]);
    return spec;
}

}  // namespace bandcore::detail

namespace bandcore {

std::string Family::usage() const {
    std::string text = name + ":";
    for (std::size_t i = 0; i < parameters.size(); ++i) text += (i ? "," : "") + parameters[i];
    return text;
}

// Copies the descriptions in table order. That order is a rule, since find_family uses an index
// from one list in the other.
const std::vector<Family>& families() {
    static const std::vector<Family> list = [] {
        std::vector<Family> out;
        for (const detail::FamilyEntry& entry : detail::family_entries()) out.push_back(entry.family);
        return out;
    }();
    return list;
}

const Family* find_family(const std::string& name) {
    const detail::FamilyEntry* entry = detail::find_family_entry(name);
    // The distance of the entry from the start of the table is its index, and the same index in
    // families() holds the copy of its description.
    return entry == nullptr ? nullptr : &families()[static_cast<std::size_t>(entry - detail::family_entries().data())];
}

// Text for the help only. Distribution::parse recognises the prefixes by itself, so a new form has
// to be added in both places.
const std::vector<DistributionForm>& distribution_forms() {
    static const std::vector<DistributionForm> forms = {
        {"round:H:FAMILY:PARAMETERS", "a continuous family recorded to the nearest multiple of H"},
        {"round:H,D:FAMILY:PARAMETERS",
         "a continuous family recorded as the multiple v of H for X in (v - D, v - D + H]: D = 0 truncates"},
        {"empirical:PATH", "the empirical distribution of the sample in PATH: a jump of k/m at a value seen k times"},
        {"file:PATH", "a distribution file (atom lines, or jump and point lines)"},
    };
    return forms;
}

std::string families_help(int indent) {
    // A negative indent counts as 0; converted directly to size_t it would ask for an enormous
    // string.
    const std::string margin(static_cast<std::size_t>(std::max(indent, 0)), ' ');
    constexpr std::size_t usage_width = 28;
    const auto line = [&](const std::string& usage, const std::string& text) {
        std::string padded = usage;
        // Descriptions line up at column 28 after the margin unless the usage is too long, and at
        // least two spaces always separate them. "round:H,D:FAMILY:PARAMETERS" has 27 characters,
        // so its description starts at 29.
        padded.resize(std::max(usage_width, usage.size() + 2), ' ');
        return margin + padded + text + "\n";
    };
    std::string help;
    for (const Family& family : families()) {
        help +=
            line(family.usage(), family.description + "; " + family.conditions + (family.discrete ? "; discrete" : ""));
    }
    for (const DistributionForm& form : distribution_forms()) help += line(form.usage, form.description);
    return help;
}

}  // namespace bandcore
