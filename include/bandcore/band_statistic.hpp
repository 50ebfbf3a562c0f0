#ifndef BANDCORE_BAND_STATISTIC_HPP
#define BANDCORE_BAND_STATISTIC_HPP

#include <optional>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

// A sup-type goodness-of-fit statistic whose null law is a band-crossing probability: for
// n samples from F, T >= t exactly when the empirical CDF of n uniforms leaves a band that
// depends on n, t and F. The band, on the probability scale, is all the engine needs: the
// tail P(T >= t) is its crossing probability (a sum of positive terms, with full relative
// precision) and P(T < t) its non-crossing probability. The Kolmogorov-Smirnov statistics are
// the first such statistic; a new one implements this interface and gets its exact law, for
// any F, from the functions below.

namespace bandcore {

class BandStatistic {
public:
    virtual ~BandStatistic() = default;

    // A short name for messages and results, e.g. "D_n".
    virtual std::string name() const = 0;

    // The boundary steps (for the two-sided engine, as ks_band) of the band that the
    // empirical CDF of n uniforms leaves exactly when T >= t. 0 <= n <= max_ks_n. Where the
    // steps have exact definitions, their low parts (BoundarySteps, boundary_crossing.hpp) let
    // the engine take its rates from the exact gaps: a narrow band's tiny probabilities keep
    // their digits, as the KS band's do.
    virtual BoundarySteps band(int n, double t, const Distribution& F) const = 0;

    // The value of T for a (finite) sample against F.
    virtual double observed(const std::vector<double>& sample, const Distribution& F) const = 0;

    // P(T >= t) and P(T < t) where they are known without a band (t off the values T can take),
    // else nothing: band_statistic_sf and friends ask it first, so that band() is asked only
    // for the t its steps can express.
    virtual std::optional<KsProbabilities> known_probabilities(int /*n*/, double /*t*/) const { return std::nullopt; }
};

// P(T >= t), P(T < t) and both, for n samples from F. t = NaN is an input error.
double band_statistic_sf(const BandStatistic& statistic, int n, double t, const Distribution& F);
double band_statistic_cdf(const BandStatistic& statistic, int n, double t, const Distribution& F);
KsProbabilities band_statistic_probabilities(const BandStatistic& statistic, int n, double t, const Distribution& F);

// D_n, D_n+ or D_n- (ks.hpp) as a band statistic: band is ks_band, observed ks_statistic.
class KsBandStatistic final : public BandStatistic {
public:
    explicit KsBandStatistic(Alternative alternative = Alternative::two_sided) : alternative_(alternative) {}
    std::string name() const override;
    BoundarySteps band(int n, double t, const Distribution& F) const override;
    double observed(const std::vector<double>& sample, const Distribution& F) const override;
    // D_n lies in [0, 1]: P(D_n >= d) = 1 for d <= 0 and 0 for d > 1.
    std::optional<KsProbabilities> known_probabilities(int n, double t) const override;
    Alternative alternative() const { return alternative_; }

private:
    Alternative alternative_;
};

}  // namespace bandcore

#endif
