#ifndef BANDPROB_HYPOTHESISED_DISTRIBUTION_HPP
#define BANDPROB_HYPOTHESISED_DISTRIBUTION_HPP

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A hypothesised distribution F for the KS tests of bandprob: continuous, discrete or mixed,
// with finitely many jumps that matter.
class HypothesisedDistribution {
public:
    struct Jump {
        double location;
        double bottom;  // F(location-)
        double top;     // F(location)
    };

    virtual ~HypothesisedDistribution() = default;
    virtual double cdf(double x) const = 0;          // F(x)
    virtual double left_limit(double x) const = 0;   // F(x-)
    // The jumps, ascending. Discrete distributions with infinite support list the jumps
    // until the remaining probability is below 1e-18 (smaller jumps cannot hold a step of a
    // band in double precision).
    virtual const std::vector<Jump>& jumps() const = 0;
};

// Parses a distribution given as NAME:PARAMETERS, or a file as file:PATH:
//   uniform:a,b   normal:mu,sigma   exponential:rate
//   binomial:n,p  poisson:lambda    discrete-uniform:a,b
// Throws std::invalid_argument with a one-line message naming what is wrong.
std::unique_ptr<HypothesisedDistribution> parse_distribution(const std::string& spec);

// A distribution file: one entry per line, blank lines and '#' comments ignored, either
//   atom X P        a jump of probability P at X   (a purely discrete F; the P sum to 1)
// or any of
//   jump X FL F     a jump at X from F(X-) = FL to F(X) = F
//   point X F       a point (X, F) of the continuous part
// in which case F is the piecewise-linear curve through the listed points, taken in the
// order of X, with the jumps as vertical pieces; it must start at 0 and end at 1 (F = 0
// below the first X, 1 above the last). Only the jumps shape the KS band; the continuous part
// matters for the statistic of a sample. Errors name the line.
std::unique_ptr<HypothesisedDistribution> read_distribution_file(const std::string& path);

#endif
