// The R interface of the bandcore library: only glue. Every entry point catches whatever the
// library (or the conversion of R values) throws and reports it as an R error through
// Rcpp::stop, so that bad input never takes the R session down. The computations run through
// interruptible, so that Ctrl-C (an R interrupt) stops them.
//
// A distribution reaches C++ as a list made by the package's R code (see R/distribution.R):
//   kind "spec"      spec             a library family, e.g. "poisson:4", "normal:0,1"
//   kind "discrete"  atoms, probs     atoms ascending, positive probabilities summing to 1
//   kind "step"      atoms, values    F at its atoms (a step function such as an ecdf)
//   kind "mixed"     jump_location, jump_bottom, jump_top, point_x, point_F
//                                     piecewise linear through the points, with the jumps
//   kind "values"    x, Fx            a continuous F known at the (sorted, distinct) sample
//                                     values only: enough for the statistic, and the law of
//                                     D_n under a continuous F does not depend on F.

#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/boundary_crossing.hpp>
#include <bandcore/cancel.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ks.hpp>

namespace {

using bandcore::Distribution;

std::vector<double> numbers(const Rcpp::List& list, const char* name) {
    if (!list.containsElementNamed(name)) Rcpp::stop(std::string("distribution object lacks '") + name + "'");
    return Rcpp::as<std::vector<double>>(list[name]);
}

Distribution make_distribution(const Rcpp::List& d) {
    const std::string kind = Rcpp::as<std::string>(d["kind"]);
    if (kind == "spec") return Distribution::parse(Rcpp::as<std::string>(d["spec"]));
    if (kind == "discrete") return Distribution::discrete(numbers(d, "atoms"), numbers(d, "probs"));
    if (kind == "step") return Distribution::step_function(numbers(d, "atoms"), numbers(d, "values"));
    if (kind == "mixed") {
        const auto location = numbers(d, "jump_location"), bottom = numbers(d, "jump_bottom"),
                   top = numbers(d, "jump_top"), px = numbers(d, "point_x"), pF = numbers(d, "point_F");
        if (bottom.size() != location.size() || top.size() != location.size() || pF.size() != px.size()) {
            Rcpp::stop("mixed distribution: columns of unequal length");
        }
        std::vector<Distribution::Jump> jumps;
        for (std::size_t i = 0; i < location.size(); ++i) jumps.push_back({location[i], bottom[i], top[i]});
        std::vector<std::pair<double, double>> points;
        for (std::size_t i = 0; i < px.size(); ++i) points.emplace_back(px[i], pF[i]);
        return Distribution::piecewise_linear(jumps, points);
    }
    if (kind == "values") {
        // F(x) looked up at the sample values; nothing else is asked of it by the statistic.
        const auto x = numbers(d, "x"), Fx = numbers(d, "Fx");
        if (x.size() != Fx.size()) Rcpp::stop("function values: x and F(x) of unequal length");
        const auto lookup = [x, Fx](double t) {
            const auto at = std::lower_bound(x.begin(), x.end(), t);
            if (at == x.end() || *at != t) return std::numeric_limits<double>::quiet_NaN();
            return Fx[static_cast<std::size_t>(at - x.begin())];
        };
        return Distribution::from_function(lookup, {}, "function");
    }
    Rcpp::stop("unknown kind of distribution '" + kind + "'");
}

bandcore::Alternative alternative_of(const std::string& text) {
    // R's spelling "two.sided" as well as the library's "two-sided".
    return bandcore::parse_alternative(text == "two.sided" ? std::string("two-sided") : text);
}

// A std::exception rather than Rcpp::stop: it may be thrown off R's thread (see interruptible).
int sample_size(double n) {
    if (!(std::isfinite(n) && n >= 0 && n == std::floor(n) && n <= bandcore::max_ks_n)) {
        throw std::invalid_argument("n must be a whole number from 0 to " + std::to_string(bandcore::max_ks_n));
    }
    return static_cast<int>(n);
}

void check_interrupt(void* /*unused*/) { R_CheckUserInterrupt(); }

// Whether an interrupt is pending. R_CheckUserInterrupt jumps out of the calling code when one
// is; R_ToplevelExec catches that jump and returns FALSE. Only on R's thread.
bool interrupt_pending() { return R_ToplevelExec(check_interrupt, nullptr) == FALSE; }

// Runs body() (the library's work: no R objects, no R calls) under bandcore::run_watched, whose
// watcher on R's thread asks every interrupt_check_interval whether the user interrupted. On an
// interrupt the computation stops and the interrupt is handed back to R: Rcpp's
// InterruptedException, which no handler here catches, makes the exported wrapper call
// Rf_onintr() once the C++ stack is unwound (R then sees the interrupt as ever).
template <class Body>
auto interruptible(const Body& body) -> decltype(body()) {
    try {
        return bandcore::run_watched(body, interrupt_pending);
    } catch (const bandcore::Cancelled&) {
        throw Rcpp::internal::InterruptedException();
    }
}

// The smallest of the values |k/n - c| (k = 0 .. n, c a level F(x-) or F(x) at a jump of F)
// within `reach` of t, or t itself when none is: the values D_n can take with positive
// probability are among them.
double nearest_attainable(int n, double t, const Distribution& F, double reach) {
    double best = t, best_distance = reach;
    const double N = n;
    const auto consider = [&](double c) {
        for (const double target : {c + t, c - t}) {
            const double k = std::nearbyint(target * N);
            if (k < 0 || k > N) continue;
            const double value = std::fabs(k / N - c), distance = std::fabs(value - t);
            if (distance <= best_distance) best = value, best_distance = distance;
        }
    };
    for (const Distribution::Jump& jump : F.jumps()) {
        consider(jump.bottom);
        consider(jump.top);
    }
    return best;
}

}  // namespace

// [[Rcpp::export(.bc_info)]]
Rcpp::List bc_info(Rcpp::List d) {
    try {
        const Distribution F = make_distribution(d);
        const auto& jumps = F.jumps();
        Rcpp::NumericVector location(jumps.size()), bottom(jumps.size()), top(jumps.size());
        for (std::size_t i = 0; i < jumps.size(); ++i) {
            location[i] = jumps[i].location;
            bottom[i] = jumps[i].bottom;
            top[i] = jumps[i].top;
        }
        return Rcpp::List::create(
            Rcpp::_["name"] = F.name(), Rcpp::_["continuous"] = F.is_continuous(),
            Rcpp::_["jumps"] = Rcpp::DataFrame::create(Rcpp::_["location"] = location, Rcpp::_["bottom"] = bottom,
                                                       Rcpp::_["top"] = top));
    } catch (const std::exception& e) {
        Rcpp::stop(e.what());
    }
}

// The library's rule on sample values (finite numbers), applied before the R side evaluates a
// distribution function at them.
// [[Rcpp::export(.bc_require_finite)]]
void bc_require_finite(Rcpp::NumericVector x) {
    try {
        bandcore::require_finite_sample(Rcpp::as<std::vector<double>>(x));
    } catch (const std::exception& e) {
        Rcpp::stop(e.what());
    }
}

// [[Rcpp::export(.bc_test)]]
Rcpp::List bc_test(Rcpp::NumericVector x, Rcpp::List d, std::string alternative) {
    try {
        const Distribution F = make_distribution(d);
        const std::vector<double> sample = Rcpp::as<std::vector<double>>(x);
        const bandcore::Alternative side = alternative_of(alternative);
        const bandcore::KsTestResult result = interruptible([&] { return bandcore::ks_test(sample, F, side); });
        return Rcpp::List::create(Rcpp::_["n"] = result.n, Rcpp::_["statistic"] = result.statistic,
                                  Rcpp::_["location"] = result.location, Rcpp::_["sign"] = result.sign,
                                  Rcpp::_["p.value"] = result.pvalue, Rcpp::_["warnings"] = Rcpp::wrap(result.warnings),
                                  Rcpp::_["underflow"] = result.underflow);
    } catch (const std::exception& e) {
        Rcpp::stop(e.what());
    }
}

// P(D_n < q) (lower) or P(D_n >= q), elementwise over q and n (of equal length). With log_p
// the lower tail near 1 is taken as log1p(-P(D_n >= q)), which keeps its digits.
// [[Rcpp::export(.bc_pks)]]
Rcpp::NumericVector bc_pks(Rcpp::NumericVector q, Rcpp::NumericVector n, Rcpp::List d, bool lower, bool log_p,
                           std::string alternative) {
    try {
        const Distribution F = make_distribution(d);
        const bandcore::Alternative side = alternative_of(alternative);
        const std::vector<double> qs = Rcpp::as<std::vector<double>>(q), ns = Rcpp::as<std::vector<double>>(n);
        const double na = NA_REAL;
        return Rcpp::wrap(interruptible([&] {
            std::vector<double> out(qs.size());
            for (std::size_t i = 0; i < qs.size(); ++i) {
                if (std::isnan(qs[i]) || std::isnan(ns[i])) {
                    out[i] = na;
                    continue;
                }
                const int size = sample_size(ns[i]);
                if (!log_p) {
                    out[i] = lower ? bandcore::ks_cdf(size, qs[i], F, side) : bandcore::ks_sf(size, qs[i], F, side);
                } else if (!lower) {
                    out[i] = std::log(bandcore::ks_sf(size, qs[i], F, side));
                } else {
                    const bandcore::KsProbabilities both = bandcore::ks_sf_cdf(size, qs[i], F, side);
                    out[i] = both.sf < 0.5 ? std::log1p(-both.sf) : std::log(both.cdf);
                }
            }
            return out;
        }));
    } catch (const std::exception& e) {
        Rcpp::stop(e.what());
    }
}

// Quantiles: qks(p) = inf{d : P(D_n <= d) >= p} = sup{d : P(D_n < d) < p}, found by bisection
// on P(D_n < d); for the upper tail, p is P(D_n >= d) and the bisection runs on that, so that
// the critical values of tiny levels keep their precision. p = 0 (lower tail) gives the least
// value D_n can take, p = 1 the largest. The library counts a distance within 1e-10 of d as reaching d, so at
// an atom of the law of D_n the bisection ends just above it; the result is then moved onto
// the nearest value D_n can take on the jumps of F.
// [[Rcpp::export(.bc_qks)]]
Rcpp::NumericVector bc_qks(Rcpp::NumericVector p, Rcpp::NumericVector n, Rcpp::List d, bool lower,
                           std::string alternative) {
    try {
        const Distribution F = make_distribution(d);
        const bandcore::Alternative side = alternative_of(alternative);
        const std::vector<double> ps = Rcpp::as<std::vector<double>>(p), ns = Rcpp::as<std::vector<double>>(n);
        const double na = NA_REAL;
        return Rcpp::wrap(interruptible([&] {
            std::vector<double> out(ps.size());
            for (std::size_t i = 0; i < ps.size(); ++i) {
                if (std::isnan(ps[i]) || std::isnan(ns[i])) {
                    out[i] = na;
                    continue;
                }
                if (!(ps[i] >= 0 && ps[i] <= 1)) throw std::invalid_argument("probabilities must lie in [0, 1]");
                const int size = sample_size(ns[i]);
                const double level = ps[i];
                // below(t): t lies below the quantile.
                // The top of the support, where the lower tail reaches 1, is found on the upper
                // tail (P(D_n >= t) > 0), which does not round to 0 long before it.
                const bool top = lower ? level == 1 : level == 0;
                const auto below = [&](double t) {
                    if (top) return bandcore::ks_sf(size, t, F, side) > 0;
                    if (lower) {
                        const double c = bandcore::ks_cdf(size, t, F, side);
                        return level == 0 ? c <= 0 : c < level;
                    }
                    const double s = bandcore::ks_sf(size, t, F, side);
                    return level == 1 ? s >= 1 : s > level;
                };
                if (size == 0) {
                    out[i] = 0;  // D_0 = 0
                    continue;
                }
                double lo = 0, hi = 1;
                if (below(hi)) {
                    out[i] = 1;
                    continue;
                }
                while (hi - lo > 1e-14) {
                    const double mid = 0.5 * (lo + hi);
                    (below(mid) ? lo : hi) = mid;
                }
                out[i] = F.is_continuous() ? hi : nearest_attainable(size, hi, F, 3e-10);
            }
            return out;
        }));
    } catch (const std::exception& e) {
        Rcpp::stop(e.what());
    }
}

// [[Rcpp::export(.bc_band)]]
Rcpp::List bc_band(double n, Rcpp::NumericVector g_steps, Rcpp::NumericVector h_steps) {
    try {
        const int size = sample_size(n);
        const std::vector<double> g = Rcpp::as<std::vector<double>>(g_steps),
                                  h = Rcpp::as<std::vector<double>>(h_steps);
        const bandcore::BandProbability result =
            interruptible([&] { return bandcore::ecdf_band_probability(size, g, h); });
        return Rcpp::List::create(Rcpp::_["noncrossing"] = result.noncrossing, Rcpp::_["crossing"] = result.crossing,
                                  Rcpp::_["boundaries_cross"] = result.boundaries_cross);
    } catch (const std::exception& e) {
        Rcpp::stop(e.what());
    }
}

// [[Rcpp::export(.bc_critical)]]
Rcpp::List bc_critical(double n, double alpha, Rcpp::List d, std::string alternative) {
    try {
        const Distribution F = make_distribution(d);
        const int size = sample_size(n);
        const bandcore::Alternative side = alternative_of(alternative);
        const bandcore::KsCriticalValue c =
            interruptible([&] { return bandcore::ks_critical_value(size, alpha, F, side); });
        return Rcpp::List::create(Rcpp::_["value"] = c.value, Rcpp::_["probability"] = c.probability,
                                  Rcpp::_["discrete"] = c.discrete, Rcpp::_["attainable"] = c.attainable,
                                  Rcpp::_["description"] = c.description);
    } catch (const std::exception& e) {
        Rcpp::stop(e.what());
    }
}

// [[Rcpp::export(.bc_confidence_band)]]
Rcpp::List bc_confidence_band(Rcpp::NumericVector x, double alpha) {
    try {
        const std::vector<double> sample = Rcpp::as<std::vector<double>>(x);
        const bandcore::KsConfidenceBand b = interruptible([&] { return bandcore::ks_confidence_band(sample, alpha); });
        return Rcpp::List::create(Rcpp::_["alpha"] = b.alpha, Rcpp::_["d"] = b.d,
                                  Rcpp::_["upper_below_first"] = b.upper_below_first, Rcpp::_["x"] = Rcpp::wrap(b.x),
                                  Rcpp::_["ecdf"] = Rcpp::wrap(b.ecdf), Rcpp::_["lower"] = Rcpp::wrap(b.lower),
                                  Rcpp::_["upper"] = Rcpp::wrap(b.upper));
    } catch (const std::exception& e) {
        Rcpp::stop(e.what());
    }
}

// P(D_n(F) >= d) for n samples from G, elementwise over d.
// [[Rcpp::export(.bc_power)]]
Rcpp::NumericVector bc_power(double n, Rcpp::NumericVector d, Rcpp::List f, Rcpp::List g, std::string alternative) {
    try {
        const Distribution F = make_distribution(f), G = make_distribution(g);
        const int size = sample_size(n);
        const bandcore::Alternative side = alternative_of(alternative);
        const std::vector<double> ds = Rcpp::as<std::vector<double>>(d);
        const double na = NA_REAL;
        return Rcpp::wrap(interruptible([&] {
            std::vector<double> out(ds.size());
            for (std::size_t i = 0; i < ds.size(); ++i) {
                out[i] = std::isnan(ds[i]) ? na : bandcore::ks_power(size, ds[i], F, G, side);
            }
            return out;
        }));
    } catch (const std::exception& e) {
        Rcpp::stop(e.what());
    }
}
