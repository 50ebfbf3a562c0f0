#ifndef BANDCORE_DISTRIBUTION_HPP
#define BANDCORE_DISTRIBUTION_HPP

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bandcore {

// The most atoms a distribution lists: the discrete families' supports, the grids of
// round:H:FAMILY, and the atoms given to Distribution::discrete and step_function. A band
// through more jumps would cost more memory than the sample sizes it serves.
constexpr int max_support_points = 10000000;

// The whole numbers first .. last that a band needs of a law on the whole numbers lowest ..
// highest: last is the first k, searched from `start` (the mean or the median) upwards in
// strides that grow with k, with P(X > k) below the smallest normal double, 2.2e-308 (or
// highest), first the smallest k with P(X <= k) at least that (or lowest): a band carries
// 1 - F as a double of its own, so that a sup statistic's band reaches atoms far past the
// place where F rounds to 1. Where that range would hold more than max_support_points
// numbers, the tails are cut at 1e-18 instead (beyond, F is 1: a KS band cannot hold a step
// there, and a value beyond has an infinite sup statistic). cdf(k) = P(X <= k) and upper_tail(k) = P(X > k) are called
// a few hundred times. Throws input_error, naming `what`, when more than max_support_points numbers are needed. The
// library's discrete families are listed this way; a binding that tabulates a law of its own (a scipy distribution)
// uses it to list the same range.
struct IntegerSupport {
    long first = 0;
    long last = 0;
};
constexpr long unbounded_support = 9007199254740992L;  // 2^53: no upper end
IntegerSupport integer_support(long lowest, long highest, double start, const std::function<double(long)>& cdf,
                               const std::function<double(long)>& upper_tail, const std::string& what);
// The same range widened to take in reach.first .. reach.last (clamped to lowest .. highest):
// the smallest and largest values of a sample that a law tabulated for it must list.
IntegerSupport integer_support(long lowest, long highest, double start, const std::function<double(long)>& cdf,
                               const std::function<double(long)>& upper_tail, const std::string& what,
                               IntegerSupport reach);

namespace detail {
class DistributionModel;
struct DistributionAccess;
}  // namespace detail

// A hypothesised distribution function F on the real line: continuous, purely discrete or
// mixed, with finitely many jumps that matter. A Distribution is an immutable value: copies
// share one model, and every member may be called from several threads at once.
class Distribution {
public:
    // A jump of F at `location`, from F(location-) = bottom to F(location) = top. For an atom
    // of a discrete F whose probability is below the spacing of the doubles near F (a tail of
    // 1e-20 near F = 1), bottom and top are the same double: the atom stays in the support.
    struct Jump {
        double location;
        double bottom;
        double top;
    };

    // Parses a distribution given as NAME:PARAMETERS, a distribution file as file:PATH, or
    // the empirical distribution of a reference sample (a sample file) as empirical:PATH.
    // Continuous (Boost.Math):
    //   uniform:a,b (a < b)           normal:mu,sigma             exponential:rate
    //   gamma:shape,scale             beta:a,b                    lognormal:mu,sigma (of log X)
    //   weibull:shape,scale           chi-squared:k               student-t:nu
    //   logistic:mu,s                 cauchy:x0,gamma             laplace:mu,b
    // (scales, rates, shapes, degrees of freedom > 0). Discrete, on whole numbers:
    //   binomial:n,p                  poisson:lambda              discrete-uniform:a,b
    //   negative-binomial:r,p (failures before the r-th success; r > 0, 0 < p <= 1)
    //   geometric:p (failures before the first success, 0 < p <= 1)
    //   hypergeometric:N,K,n (successes in n draws without replacement from N holding K)
    //   bernoulli:p (0 <= p <= 1)
    // Throws std::invalid_argument with a one-line message naming what is wrong.
    static Distribution parse(const std::string& spec);

    // Reads a distribution file, one entry per line, either only
    //   atom X P        a jump of probability P at X   (a purely discrete F; the P sum to 1)
    // or any of
    //   jump X FL F     a jump at X from F(X-) = FL to F(X) = F
    //   point X F       a point (X, F) of the continuous part
    // F is then piecewise linear through the points, with the jumps as vertical pieces, from
    // 0 to 1. Blank lines and '#' comments are ignored; errors name the file and the line.
    static Distribution from_file(const std::string& path);

    // The purely discrete F with the given atoms (strictly ascending, at most
    // max_support_points of them) and probabilities (positive, summing to 1 within 1e-9; beyond
    // 1e-12 they are normalised, with a note). An atom whose probability does not move the
    // running sum in double precision is kept, with F(x-) = F(x) (see Jump).
    static Distribution discrete(const std::vector<double>& atoms, const std::vector<double>& probabilities);

    // The purely discrete F given by its values at its atoms: F(x) = cdf_values[i] for
    // atoms[i] <= x < atoms[i + 1], 0 below the first atom and 1 from the last one on. The
    // atoms (at most max_support_points) ascend strictly, the values lie in (0, 1] and do not
    // decrease; an atom whose value
    // equals the one before holds a probability below the spacing of the doubles there and is
    // kept as such (see Jump).
    static Distribution step_function(const std::vector<double>& atoms, const std::vector<double>& cdf_values);

    // The law on the whole numbers lowest .. highest (either may be -/+unbounded_support) listed
    // on first, first + 1, ... (the range integer_support gives): F(first + k) = cumulative[k],
    // the last value taken as 1. The whole numbers of lowest .. highest beyond the list are atoms
    // too, of probability below the tail that integer_support cuts: a sample value there lies
    // in the support, on an atom whose probability F does not resolve (see Jump).
    static Distribution on_whole_numbers(long first, const std::vector<double>& cumulative, long lowest, long highest);

    // The piecewise-linear F through `points` (x, F(x)), with the jumps as vertical pieces:
    // the form of a distribution file's jump and point lines.
    static Distribution piecewise_linear(const std::vector<Jump>& jumps,
                                         const std::vector<std::pair<double, double>>& points);

    // F given by a function: continuous except at the listed jumps (ascending), where
    // F(location-) is the jump's bottom. The function must be non-decreasing with values in
    // [0, 1] and right-continuous; it is called from the thread that asks for a value.
    static Distribution from_function(std::function<double(double)> cdf, std::vector<Jump> jumps = {},
                                      std::string name = "function");

    double cdf(double x) const;         // F(x)
    double left_limit(double x) const;  // F(x-)

    // The upper tails 1 - F(x) = P(X > x) and 1 - F(x-) = P(X >= x), with full relative
    // precision where F's model knows them: the library's families (Boost.Math's complement),
    // where 1 - F(x) from a rounded F near 1 keeps only the digits of F's rounding (a tail of
    // 4e-9 to 3e-8 of itself); for the other models, 1 minus the value above.
    double upper_tail(double x) const;       // 1 - F(x)
    double upper_tail_from(double x) const;  // 1 - F(x-)

    // The jumps, ascending. Distributions with infinite support list their jumps until the
    // probability left above is below the smallest normal double (1e-18 where that would take
    // more than max_support_points atoms; see integer_support).
    const std::vector<Jump>& jumps() const;

    bool is_continuous() const { return jumps().empty(); }

    // Purely discrete: the jumps hold all the probability, but for 1e-12 (what the rounding of
    // a listed support and of probabilities normalised to 1 leaves). Neither this nor
    // is_continuous: mixed.
    bool is_discrete() const;

    // The spec string it was parsed from, or a short description.
    const std::string& name() const;

    // What reading it changed, for people: e.g. probabilities that summed to 1 - 1e-10 and
    // were normalised. Empty for most distributions.
    const std::vector<std::string>& notes() const { return notes_; }

private:
    friend struct detail::DistributionAccess;
    explicit Distribution(std::shared_ptr<const detail::DistributionModel> model);
    std::shared_ptr<const detail::DistributionModel> model_;
    std::string name_;  // the spec string it was parsed from; empty: the model's description
    std::vector<std::string> notes_;
};

}  // namespace bandcore

#endif
