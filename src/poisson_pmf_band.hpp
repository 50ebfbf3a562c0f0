#ifndef BANDCORE_POISSON_PMF_BAND_HPP
#define BANDCORE_POISSON_PMF_BAND_HPP

#include <vector>

#include "poisson_pmf.hpp"

// The part of a Poisson(lambda) PMF that matters: the counts first .. last, outside of which
// each tail holds at most `tail_bound` of the probability. `discarded` bounds the probability
// left out, P(X < first) + P(X > last), where the counts above the vector's largest count,
// which no convolution can use, count as kept.
struct PoissonPMFBand {
    double lambda = -1;
    int first = 0;
    int last = -1;
    double discarded = 0;
    std::vector<double> values;  // values[k - first] = P(X = k), bit-identical to compute_pmf
};

// Builds bands for counts 0 .. max_count-1 and remembers the last few, since the gaps between
// boundary steps (and so the rates) repeat.
class PoissonPMFBands {
public:
    PoissonPMFBands(const PoissonPMFGenerator& generator, int max_count, double tail_bound);

    const PoissonPMFBand& band(double lambda);

private:
    void build(double lambda, PoissonPMFBand& band) const;

    const PoissonPMFGenerator& generator_;
    int max_count_;
    double tail_bound_;
    PoissonPMFBand cache_[4];
    int next_slot_ = 0;
};

#endif
