#include "poisson_pmf_band.hpp"

#include <algorithm>
#include <cmath>

PoissonPMFBands::PoissonPMFBands(const PoissonPMFGenerator& generator, int max_count, double tail_bound)
    : generator_(generator), max_count_(max_count), tail_bound_(tail_bound) {}

const PoissonPMFBand& PoissonPMFBands::band(double lambda) {
    for (const PoissonPMFBand& cached : cache_) {
        if (cached.lambda == lambda) return cached;
    }
    PoissonPMFBand& slot = cache_[next_slot_];
    next_slot_ = (next_slot_ + 1) % 4;
    build(lambda, slot);
    return slot;
}

void PoissonPMFBands::build(double lambda, PoissonPMFBand& band) const {
    band.lambda = lambda;
    band.values.clear();
    band.discarded = 0;
    const int last_count = max_count_ - 1;
    const int mode = static_cast<int>(std::min<double>(std::floor(lambda), last_count));

    // Tail bounds from the ratios of neighbouring terms, p(k+1)/p(k) = lambda/(k+1):
    //   above: for k + 1 > lambda, P(X > k) <= p(k) lambda / (k + 1 - lambda)  (geometric);
    //   below: for k < lambda,     P(X < k) <= p(k) k / (lambda - k).
    std::vector<double> below;  // p(mode - 1), p(mode - 2), ... while the lower tail is too heavy
    int first = mode;
    while (first > 0) {
        const double p_first = generator_.evaluate_pmf(lambda, first);
        const double lower_tail = p_first * first / (lambda - first);
        if (lower_tail <= tail_bound_) {
            band.discarded += lower_tail;
            break;
        }
        --first;
        below.push_back(generator_.evaluate_pmf(lambda, first));
    }
    band.first = first;
    band.values.assign(below.rbegin(), below.rend());

    int last = mode;
    band.values.push_back(generator_.evaluate_pmf(lambda, last));
    while (last < last_count) {
        const double upper_tail = last + 1 > lambda ? band.values.back() * lambda / (last + 1 - lambda) : 1.0;
        if (upper_tail <= tail_bound_) {
            band.discarded += upper_tail;
            break;
        }
        ++last;
        band.values.push_back(generator_.evaluate_pmf(lambda, last));
    }
    band.last = last;
}
