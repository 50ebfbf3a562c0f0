#ifndef BANDCORE_POISSON_PMF_BAND_HPP
#define BANDCORE_POISSON_PMF_BAND_HPP

#include <vector>

#include "numerics/banded_convolution.hpp"

namespace bandcore::detail {

// The part of a Poisson(lambda) PMF that matters: the counts first .. last, outside of which
// each tail holds at most `tail_bound` of the probability. `discarded` bounds the probability
// left out, P(X < first) + P(X > last), where counts above the vector's largest count, which
// no convolution can use, count as kept.
//
// The values are computed in long double (relative error about 1e-19 near the mode) and held
// as double-double pairs high + low. A step that reuses one rounded PMF 2n times would turn
// its rounding (up to 1.1e-16 of the mass moved) into a bias of 2n x 1.1e-16 in the result;
// with the low parts the bias per step falls to about 1e-19, i.e. 2e-14 over 2 x 10^5 steps.
// Low parts are kept for the terms of at least 1e-6 of the largest, whose rounding could
// reach 1e-22 of the mass; the rest cannot add up to 1e-16 over a million steps.
struct PoissonPMFBand {
    long double lambda = -1;
    int first = 0;
    int last = -1;
    double discarded = 0;
    std::vector<double> high;  // high[k - first]
    std::vector<double> low;   // low[k - low_first]
    int low_first = 0;
    int low_last = -1;
    int main_first = 0;  // the terms of at least 2^-30 of the largest
    int main_last = -1;

    KernelBand kernel() const {
        return {high.data(), first, last, low.data(), low_first, low_last, main_first, main_last};
    }
};

// How a band's terms are computed:
//   each_term:  every term by itself in long double (the saddle-point form, or from logarithms
//               below lambda = 1), relative error about 1e-19 each;
//   recurrence: the mode's term in long double as above, the others outward from it by
//               p(k+1) = p(k) lambda / (k+1) and p(k-1) = p(k) k / lambda in double words
//               (numerics/double_word.hpp): each step adds at most 14 u^2 (u = 2^-53, 1.7e-31)
//               to the relative error, so that a term d counts from the mode is within
//               (mode's error) + 14 d u^2 of its value (2e-24 at d = 10^7), and the band costs
//               one long double evaluation instead of one per term. Terms whose value falls
//               below 2^-969 (where the double words' error terms underflow) carry an absolute
//               error of a few units of 2^-1074 instead.
// The engine's results of the two differ in their last bits; the KS bands, whose few rates
// recur, keep each_term (and so their results to the last bit); bands whose rates differ at
// nearly every step (a sup statistic's on a continuous F) take the recurrence.
enum class PmfTerms { each_term, recurrence };

// Builds bands for counts 0 .. max_count-1 and remembers the last few, since the gaps between
// boundary steps (and so the rates) repeat. low_share > 0 keeps the low parts only for the terms
// of at least that share of the largest (0: the default 1e-6, for a band that may be reused 2n
// times).
class PoissonPMFBands {
public:
    PoissonPMFBands(int max_count, double tail_bound, long double low_share = 0, PmfTerms terms = PmfTerms::each_term);

    const PoissonPMFBand& band(long double lambda);

    // Bands remembered: a KS band has a handful of distinct gaps that recur.
    static constexpr int cache_size = 16;

private:
    void build(long double lambda, PoissonPMFBand& band) const;

public:
    // The recurrence's working space; a band built by the recurrence into a band of one's own,
    // without the cache (several threads may build with one PoissonPMFBands at once, each
    // with its own scratch): the same band as band(lambda) gives.
    struct RecurrenceScratch {
        std::vector<double> below_high, below_low, above_high, above_low;
    };
    void build_by_recurrence(long double lambda, PoissonPMFBand& band, RecurrenceScratch& scratch) const;

private:
    // The split of the terms into high parts, low parts and the ranges of the band.
    void split_terms(PoissonPMFBand& band, long double largest, const double* high, const double* low) const;

    int max_count_;
    double tail_bound_;
    long double low_share_;
    PmfTerms terms_;
    RecurrenceScratch scratch_;
    PoissonPMFBand cache_[cache_size];
    int next_slot_ = 0;
    int last_hit_ = 0;
};

}  // namespace bandcore::detail

#endif
