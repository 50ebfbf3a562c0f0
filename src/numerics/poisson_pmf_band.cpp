#include "numerics/poisson_pmf_band.hpp"

#include <algorithm>
#include <cmath>

#include "numerics/double_word.hpp"
#include "numerics/poisson_saddle_point.hpp"

namespace bandcore::detail {

namespace {
// Terms of at least this share of the largest keep a low part: the rounding of a smaller one
// (below 1e-22 of the mass moved) cannot add up to 1e-16 over a million steps.
constexpr long double low_part_threshold = 1e-6L;
// Terms of at least this share of the largest (2^-30, about 1e-9) form the main range, summed
// last; the smaller ones go first, so that they are not rounded away one by one against a
// large running sum.
constexpr long double main_range_threshold = 0x1p-30L;
// P(Poisson(lambda) = k) in long double: the saddle-point form for lambda >= 1, the log form
// (whose terms are then small where the probabilities are not) below.
long double pmf_extended(long double lambda, int k) {
    if (lambda >= 1) return poisson_saddle_point::pmf<long double>(k, lambda);
    // lgammal_r: plain lgammal stores the sign in the global signgam, a data race (and a cache
    // line bounced between cores) when several threads build bands at once.
    int sign = 0;
    return expl(k * logl(lambda) - lambda - lgammal_r(k + 1.0L, &sign));
}
}  // namespace

PoissonPMFBands::PoissonPMFBands(int max_count, double tail_bound, long double low_share, PmfTerms terms)
    : max_count_(max_count),
      tail_bound_(tail_bound),
      low_share_(low_share > 0 ? low_share : low_part_threshold),
      terms_(terms) {}

const PoissonPMFBand& PoissonPMFBands::band(long double lambda) {
    // The gaps of a band alternate among a few values: the band asked for last, or the one
    // before, is most often the one wanted again.
    if (cache_[last_hit_].lambda == lambda) return cache_[last_hit_];
    for (int slot = 0; slot < cache_size; ++slot) {
        if (cache_[slot].lambda == lambda) {
            last_hit_ = slot;
            return cache_[slot];
        }
    }
    last_hit_ = next_slot_;
    next_slot_ = (next_slot_ + 1) % cache_size;
    if (terms_ == PmfTerms::recurrence) {
        build_by_recurrence(lambda, cache_[last_hit_], scratch_);
    } else {
        build(lambda, cache_[last_hit_]);
    }
    return cache_[last_hit_];
}

void PoissonPMFBands::build(long double lambda, PoissonPMFBand& band) const {
    band.lambda = lambda;
    band.discarded = 0;
    const int last_count = max_count_ - 1;
    const int mode = static_cast<int>(std::min<long double>(floorl(lambda), last_count));

    // Tail bounds from the ratios of neighbouring terms, p(k+1)/p(k) = lambda/(k+1):
    //   above: for k + 1 > lambda, P(X > k) <= p(k) lambda / (k + 1 - lambda)  (geometric);
    //   below: for k < lambda,     P(X < k) <= p(k) k / (lambda - k).
    std::vector<long double> values;  // p(first) .. p(last), built outward from the mode
    std::vector<long double> below;   // p(mode - 1), p(mode - 2), ...
    long double p_first = pmf_extended(lambda, mode);
    int first = mode;
    while (first > 0) {
        const long double lower_tail = p_first * first / (lambda - first);
        if (lower_tail <= tail_bound_) {
            band.discarded += static_cast<double>(lower_tail);
            break;
        }
        --first;
        p_first = pmf_extended(lambda, first);
        below.push_back(p_first);
    }
    values.assign(below.rbegin(), below.rend());
    values.push_back(pmf_extended(lambda, mode));
    int last = mode;
    while (last < last_count) {
        const long double upper_tail = last + 1 > lambda ? values.back() * lambda / (last + 1 - lambda) : 1.0L;
        if (upper_tail <= tail_bound_) {
            band.discarded += static_cast<double>(upper_tail);
            break;
        }
        ++last;
        values.push_back(pmf_extended(lambda, last));
    }
    band.first = first;
    band.last = last;
    std::vector<double> high(values.size()), low(values.size());
    for (std::size_t t = 0; t < values.size(); ++t) {
        high[t] = static_cast<double>(values[t]);
        low[t] = static_cast<double>(values[t] - static_cast<long double>(high[t]));
    }
    split_terms(band, *std::max_element(values.begin(), values.end()), high.data(), low.data());
}

void PoissonPMFBands::split_terms(PoissonPMFBand& band, long double largest, const double* high,
                                  const double* low) const {
    // Double-double split; low parts only where a term is at least low_share_ of the largest.
    // high + low is each term's value (exactly for each_term, to a long double for the
    // recurrence's double words).
    const int first = band.first, last = band.last;
    band.high.assign(high, high + (last - first + 1));
    band.low.clear();
    band.low_first = last + 1;
    band.low_last = last;
    band.main_first = last + 1;
    band.main_last = last;
    for (int k = first; k <= last; ++k) {
        const std::size_t t = static_cast<std::size_t>(k - first);
        const long double value = static_cast<long double>(high[t]) + low[t];
        if (value >= low_share_ * largest) {
            if (band.low_first > last) band.low_first = k;
            band.low_last = k;
        }
        if (value >= main_range_threshold * largest) {
            if (band.main_first > last) band.main_first = k;
            band.main_last = k;
        }
    }
    for (int k = band.low_first; k <= band.low_last; ++k) band.low.push_back(low[k - first]);
}

void PoissonPMFBands::build_by_recurrence(long double lambda, PoissonPMFBand& band, RecurrenceScratch& scratch) const {
    namespace dw = double_word;
    band.lambda = lambda;
    band.discarded = 0;
    const int last_count = max_count_ - 1;
    const int mode = static_cast<int>(std::min<long double>(floorl(lambda), last_count));
    // lambda (a long double, 64 bits) is exactly the double word high + low.
    const double lambda_high = static_cast<double>(lambda);
    const dw::Number rate{lambda_high, static_cast<double>(lambda - lambda_high)};
    const dw::Number inverse_rate = dw::reciprocal(rate);
    const long double p_mode = mode == 0 ? expl(-lambda) : pmf_extended(lambda, mode);
    const double mode_high = static_cast<double>(p_mode);
    const dw::Number at_mode{mode_high, static_cast<double>(p_mode - mode_high)};
    const auto value_of = [](const dw::Number& p) { return static_cast<long double>(p.high) + p.low; };

    // The tail bounds of build(), on the recurrence's terms, tested in double (a tail of a
    // relative 1e-16 more or less changes nothing) and added to `discarded` in long double.
    scratch.below_high.clear();
    scratch.below_low.clear();
    dw::Number p = at_mode;
    int first = mode;
    while (first > 0) {
        if (p.high * first <= tail_bound_ * (lambda_high - first)) {
            band.discarded += static_cast<double>(value_of(p) * first / (lambda - first));
            break;
        }
        // p(first - 1) = p(first) (first / lambda): the ratio does not wait for p, so that
        // only one product a term lies on the chain of dependent operations.
        p = dw::times(p, dw::times_double(inverse_rate, first));
        --first;
        scratch.below_high.push_back(p.high);
        scratch.below_low.push_back(p.low);
    }
    scratch.above_high.assign(scratch.below_high.rbegin(), scratch.below_high.rend());
    scratch.above_low.assign(scratch.below_low.rbegin(), scratch.below_low.rend());
    scratch.above_high.push_back(at_mode.high);
    scratch.above_low.push_back(at_mode.low);
    p = at_mode;
    int last = mode;
    while (last < last_count) {
        if (last + 1 > lambda && p.high * lambda_high <= tail_bound_ * (last + 1 - lambda_high)) {
            band.discarded += static_cast<double>(value_of(p) * lambda / (last + 1 - lambda));
            break;
        }
        p = dw::times(p, dw::divided_by_double(rate, last + 1));  // p(last + 1) = p(last) lambda / (last + 1)
        ++last;
        scratch.above_high.push_back(p.high);
        scratch.above_low.push_back(p.low);
    }
    band.first = first;
    band.last = last;
    // The terms rise to the mode's and fall after it: it is the largest (a neighbour equal to
    // it in exact arithmetic may round above it by 1e-31, which no share of it notices).
    split_terms(band, p_mode, scratch.above_high.data(), scratch.above_low.data());
}

}  // namespace bandcore::detail
