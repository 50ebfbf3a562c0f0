// The R interface of the bandcore library: only conversion. The rules (checks, defaults,
// algorithms) are the library's; what it throws becomes an R error with the same message in
// the exported wrappers of RcppExports.cpp (BEGIN_RCPP/END_RCPP). The computations run through
// interruptible, so that Ctrl-C (an R interrupt) stops them. Every result reaches R through one
// of the to_list converters below.
//
// A distribution reaches C++ as a list made by the package's R code (see R/distribution.R):
//   kind "spec"      spec             a library family, e.g. "poisson:4", "normal:0,1"
//   kind "discrete"  atoms, probs     atoms ascending, their probabilities (checked by the library)
//   kind "step"      atoms, values    F at its atoms (a step function such as an ecdf)
//   kind "whole"     first, values, lowest, highest
//                                     a law on the whole numbers lowest .. highest listed from
//                                     first on (Distribution::on_whole_numbers)
//   kind "mixed"     jump_location, jump_bottom, jump_top, point_x, point_F
//                                     piecewise linear through the points, with the jumps
//   kind "values"    x, Fx            a continuous F known at the (sorted, distinct) sample
//                                     values only: enough for the statistic, and the law of
//                                     D_n under a continuous F does not depend on F.

#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/batch.hpp>
#include <bandcore/boundary_crossing.hpp>
#include <bandcore/cancel.hpp>
#include <bandcore/distribution.hpp>
#include <bandcore/ell_2samp.hpp>
#include <bandcore/ell_band.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/families.hpp>
#include <bandcore/fit_diagnostics.hpp>
#include <bandcore/function_distribution.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/ks_2samp.hpp>
#include <bandcore/ks_asymptotic.hpp>
#include <bandcore/ks_counts.hpp>
#include <bandcore/ks_distribution.hpp>
#include <bandcore/missing_values.hpp>
#include <bandcore/sbc.hpp>
#include <bandcore/statistic_registry.hpp>
#include <bandcore/sup_statistics.hpp>
#include <bandcore/test_result.hpp>
#include <bandcore/two_sample.hpp>
#include <bandcore/workers.hpp>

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
    if (kind == "whole") {
        return Distribution::on_whole_numbers(static_cast<long>(Rcpp::as<double>(d["first"])), numbers(d, "values"),
                                              static_cast<long>(Rcpp::as<double>(d["lowest"])),
                                              static_cast<long>(Rcpp::as<double>(d["highest"])));
    }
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

// The library's rule on the names (R's "two.sided" among them, and its partial matches).
bandcore::Alternative alternative_of(const std::string& text) { return bandcore::parse_alternative(text); }

std::string number_text(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// R's numbers as the library's int: only the conversion is checked here (the library checks
// the range). A std::exception rather than Rcpp::stop: it may be thrown off R's thread.
int sample_size(double n) {
    if (!(std::isfinite(n) && n == std::floor(n))) {
        throw bandcore::input_error("the sample size n must be a whole number, not " + number_text(n));
    }
    if (std::fabs(n) > std::numeric_limits<int>::max()) {  // beyond an int: in the library's words
        throw bandcore::input_error("sample size " + number_text(n) + " is outside 0 .. " +
                                    std::to_string(bandcore::max_ks_n));
    }
    return static_cast<int>(n);
}

// R's numbers as the library's counts of the two-sample data: a whole number is passed on as
// it is (the library checks its range; one beyond an int64 is passed as the nearest value the
// library refuses in its words); anything else cannot be converted.
std::vector<std::int64_t> counts(const Rcpp::NumericVector& v,
                                 double beyond = static_cast<double>(bandcore::max_ks_2samp_windowed_size) + 1) {
    std::vector<std::int64_t> out;
    out.reserve(v.size());
    for (const double c : v) {
        if (!(std::isfinite(c) && c == std::floor(c))) {
            throw bandcore::input_error("a count must be a whole number >= 0, not " + number_text(c));
        }
        out.push_back(static_cast<std::int64_t>(c > beyond ? beyond : c < -1 ? -1 : c));
    }
    return out;
}

// R's range c(a, b) of a sup statistic by the library's rule, or its default for NULL.
std::optional<bandcore::SupRange> sup_range(const Rcpp::Nullable<Rcpp::NumericVector>& range) {
    if (range.isNull()) return std::nullopt;
    return bandcore::sup_range_of(Rcpp::as<std::vector<double>>(range));
}

// A sup statistic by the library's name ("bj", "hc", ...), with its side and range.
bandcore::SupBandStatistic sup_statistic(const std::string& statistic, const std::string& alternative,
                                         const Rcpp::Nullable<Rcpp::NumericVector>& range) {
    return bandcore::SupBandStatistic(bandcore::parse_sup_statistic(statistic), alternative_of(alternative),
                                      sup_range(range));
}

// R's number of threads as the library's int (its range is the library's to check).
int worker_count(double workers) {
    if (!(std::isfinite(workers) && workers == std::floor(workers))) {
        throw bandcore::input_error("workers must be a whole number (0 or negative: every CPU)");
    }
    constexpr double int_max = std::numeric_limits<int>::max();
    return static_cast<int>(std::max(-1.0, std::min(workers, int_max)));
}

// R's workers = NULL: the library's default, as bandprob's and Python's where they take none.
int worker_count(const Rcpp::Nullable<Rcpp::NumericVector>& workers) {
    if (workers.isNull()) return bandcore::default_workers;
    const Rcpp::NumericVector given(workers);
    if (given.size() != 1) throw bandcore::input_error("workers must be one whole number, or NULL for every CPU");
    return worker_count(given[0]);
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

// The library's results as R lists: one converter per type, every field.

Rcpp::List to_list(const bandcore::FitDiagnostics& d) {
    return Rcpp::List::create(
        Rcpp::_["moved_to_atoms"] = static_cast<double>(d.moved_to_atoms), Rcpp::_["largest_move"] = d.largest_move,
        Rcpp::_["off_atoms"] = static_cast<double>(d.off_atoms),
        Rcpp::_["largest_off_atom_distance"] = d.largest_off_atom_distance,
        Rcpp::_["outside_support"] = static_cast<double>(d.outside_support),
        Rcpp::_["ties"] = static_cast<double>(d.ties), Rcpp::_["warnings"] = Rcpp::wrap(d.warnings()));
}

Rcpp::List to_list(const bandcore::KsTestResult& r) {
    return Rcpp::List::create(Rcpp::_["alternative"] = bandcore::to_string(r.alternative), Rcpp::_["n"] = r.n,
                              Rcpp::_["statistic"] = r.statistic, Rcpp::_["location"] = r.location,
                              Rcpp::_["sign"] = r.sign, Rcpp::_["p.value"] = r.pvalue,
                              Rcpp::_["diagnostics"] = to_list(r.diagnostics),
                              Rcpp::_["warnings"] = Rcpp::wrap(r.warnings), Rcpp::_["underflow"] = r.underflow);
}

Rcpp::List to_list(const bandcore::SupTestResult& r) {
    // The library's one name of the statistic and side ("bj-"), as bandprob's and Python's.
    return Rcpp::List::create(
        Rcpp::_["statistic_name"] = bandcore::SupBandStatistic(r.sup_statistic, r.alternative).name(),
        Rcpp::_["alternative"] = bandcore::to_string(r.alternative), Rcpp::_["n"] = r.n,
        Rcpp::_["range"] = Rcpp::NumericVector::create(r.range.lower, r.range.upper),
        Rcpp::_["statistic"] = r.statistic, Rcpp::_["location"] = r.location, Rcpp::_["level"] = r.level,
        Rcpp::_["sign"] = r.sign, Rcpp::_["p.value"] = r.pvalue, Rcpp::_["diagnostics"] = to_list(r.diagnostics),
        Rcpp::_["warnings"] = Rcpp::wrap(r.warnings), Rcpp::_["underflow"] = r.underflow);
}

Rcpp::List to_list(const bandcore::Ks2SampResult& r) {
    return Rcpp::List::create(
        Rcpp::_["alternative"] = bandcore::to_string(r.alternative), Rcpp::_["m"] = static_cast<double>(r.m),
        Rcpp::_["n"] = static_cast<double>(r.n), Rcpp::_["statistic"] = r.statistic, Rcpp::_["location"] = r.location,
        Rcpp::_["sign"] = r.sign, Rcpp::_["p.value"] = r.pvalue, Rcpp::_["cdf"] = r.cdf, Rcpp::_["ties"] = r.ties,
        Rcpp::_["underflow"] = r.underflow, Rcpp::_["warnings"] = Rcpp::wrap(r.warnings));
}

Rcpp::List to_list(const bandcore::BootstrapKsTest& b) {
    // A bootstrap p-value is at least 1 / (B + 1): it never underflows.
    return Rcpp::List::create(Rcpp::_["underflow"] = false, Rcpp::_["family"] = b.fit.family,
                              Rcpp::_["parameters"] = Rcpp::wrap(b.fit.parameters), Rcpp::_["fitted"] = b.fit.spec,
                              Rcpp::_["parameter_names"] = Rcpp::wrap(b.fit.parameter_names),
                              Rcpp::_["fixed_parameters"] = b.fit.fixed_parameters, Rcpp::_["statistic"] = b.statistic,
                              Rcpp::_["p.value"] = b.pvalue, Rcpp::_["standard_error"] = b.standard_error,
                              Rcpp::_["replicates"] = b.replicates, Rcpp::_["seed"] = static_cast<double>(b.seed),
                              Rcpp::_["warnings"] = Rcpp::wrap(b.warnings),
                              Rcpp::_["statistic_name"] = b.statistic_name,
                              Rcpp::_["range"] = Rcpp::NumericVector::create(b.range.lower, b.range.upper));
}

Rcpp::List to_list(const bandcore::KsCriticalValue& c) {
    return Rcpp::List::create(Rcpp::_["value"] = c.value, Rcpp::_["probability"] = c.probability,
                              Rcpp::_["discrete"] = c.discrete, Rcpp::_["attainable"] = c.attainable,
                              Rcpp::_["description"] = c.description);
}

Rcpp::List to_list(const bandcore::BandProbability& b) {
    return Rcpp::List::create(Rcpp::_["noncrossing"] = b.noncrossing, Rcpp::_["crossing"] = b.crossing,
                              Rcpp::_["boundaries_cross"] = b.boundaries_cross, Rcpp::_["underflow"] = b.underflow);
}

Rcpp::List to_list(const bandcore::KsConfidenceBand& b) {
    return Rcpp::List::create(Rcpp::_["alpha"] = b.alpha, Rcpp::_["d"] = b.d,
                              Rcpp::_["upper_below_first"] = b.upper_below_first, Rcpp::_["x"] = Rcpp::wrap(b.x),
                              Rcpp::_["ecdf"] = Rcpp::wrap(b.ecdf), Rcpp::_["lower"] = Rcpp::wrap(b.lower),
                              Rcpp::_["upper"] = Rcpp::wrap(b.upper));
}

Rcpp::List to_list(const bandcore::EllBand& b) {
    return Rcpp::List::create(Rcpp::_["n"] = b.n, Rcpp::_["alpha"] = b.alpha, Rcpp::_["gamma"] = b.gamma,
                              Rcpp::_["coverage"] = b.coverage, Rcpp::_["coverage_above"] = b.coverage_above,
                              Rcpp::_["u"] = Rcpp::wrap(b.points), Rcpp::_["lower"] = Rcpp::wrap(b.lower),
                              Rcpp::_["upper"] = Rcpp::wrap(b.upper), Rcpp::_["ecdf_lower"] = Rcpp::wrap(b.lower_ecdf),
                              Rcpp::_["ecdf_upper"] = Rcpp::wrap(b.upper_ecdf),
                              Rcpp::_["difference_lower"] = Rcpp::wrap(b.lower_difference),
                              Rcpp::_["difference_upper"] = Rcpp::wrap(b.upper_difference));
}

Rcpp::List to_list(const bandcore::EllQqBand& b) {
    return Rcpp::List::create(Rcpp::_["n"] = b.n, Rcpp::_["alpha"] = b.alpha, Rcpp::_["gamma"] = b.gamma,
                              Rcpp::_["critical"] = b.critical, Rcpp::_["coverage"] = b.coverage,
                              Rcpp::_["theoretical"] = Rcpp::wrap(b.theoretical),
                              Rcpp::_["lower"] = Rcpp::wrap(b.lower), Rcpp::_["upper"] = Rcpp::wrap(b.upper),
                              Rcpp::_["probability_lower"] = Rcpp::wrap(b.lower_probability),
                              Rcpp::_["probability_upper"] = Rcpp::wrap(b.upper_probability));
}

Rcpp::List to_list(const bandcore::SbcResult& r) {
    Rcpp::List counts(r.counts.size());
    for (std::size_t p = 0; p < r.counts.size(); ++p) counts[p] = Rcpp::wrap(r.counts[p]);
    return Rcpp::List::create(Rcpp::_["max_rank"] = r.max_rank, Rcpp::_["simulations"] = r.simulations,
                              Rcpp::_["statistic"] = Rcpp::wrap(r.statistics),
                              Rcpp::_["p.value"] = Rcpp::wrap(r.pvalues),
                              Rcpp::_["underflow"] = Rcpp::wrap(std::vector<bool>(r.underflow)),
                              Rcpp::_["counts"] = counts, Rcpp::_["band"] = to_list(r.band));
}

Rcpp::List to_list(const Distribution& F) {
    const auto& jumps = F.jumps();
    Rcpp::NumericVector location(jumps.size()), bottom(jumps.size()), top(jumps.size());
    for (std::size_t i = 0; i < jumps.size(); ++i) {
        location[i] = jumps[i].location;
        bottom[i] = jumps[i].bottom;
        top[i] = jumps[i].top;
    }
    return Rcpp::List::create(Rcpp::_["name"] = F.name(), Rcpp::_["continuous"] = F.is_continuous(),
                              Rcpp::_["discrete"] = F.is_discrete(), Rcpp::_["notes"] = Rcpp::wrap(F.notes()),
                              Rcpp::_["jumps"] = Rcpp::DataFrame::create(
                                  Rcpp::_["location"] = location, Rcpp::_["bottom"] = bottom, Rcpp::_["top"] = top));
}

// apply(law, values) for each entry of the recycled vectors x and n, one law per distinct n (the
// library's array call, on one thread: an R package does not take the machine's CPUs unasked).
// An NA in x or n gives NA, a NaN n NaN; a NaN x is the library's to answer.
// make_law(n) gives the law for one n (the KS law of D_n, a sup statistic's law).
template <class MakeLaw, class Apply>
Rcpp::NumericVector over_laws(const Rcpp::NumericVector& x, const Rcpp::NumericVector& n, const MakeLaw& make_law,
                              const Apply& apply) {
    const std::size_t length = x.size();
    Rcpp::NumericVector out(length);
    std::vector<std::pair<int, std::size_t>> todo;  // (n, index)
    for (std::size_t i = 0; i < length; ++i) {
        if (std::isnan(n[i])) {
            out[i] = n[i];
        } else if (R_IsNA(x[i])) {
            out[i] = NA_REAL;
        } else {
            todo.emplace_back(sample_size(n[i]), i);
        }
    }
    std::stable_sort(todo.begin(), todo.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::vector<double> xs = Rcpp::as<std::vector<double>>(x);
    const std::vector<double> values = interruptible([&] {
        std::vector<double> result(todo.size());
        for (std::size_t start = 0; start < todo.size();) {
            std::size_t end = start;
            while (end < todo.size() && todo[end].first == todo[start].first) ++end;
            const auto law = make_law(todo[start].first);
            std::vector<double> args;
            for (std::size_t k = start; k < end; ++k) args.push_back(xs[todo[k].second]);
            const std::vector<double> got = apply(law, args);
            std::copy(got.begin(), got.end(), result.begin() + static_cast<std::ptrdiff_t>(start));
            start = end;
        }
        return result;
    });
    for (std::size_t k = 0; k < todo.size(); ++k) out[todo[k].second] = values[k];
    return out;
}

}  // namespace

// [[Rcpp::export(.bc_info)]]
Rcpp::List bc_info(Rcpp::List d) { return to_list(make_distribution(d)); }

// The library's families and the other forms of a distribution, one row each.
// [[Rcpp::export(bandcore_families)]]
Rcpp::DataFrame bc_families() {
    Rcpp::CharacterVector name, usage, parameters, conditions, description;
    Rcpp::LogicalVector discrete, fittable, form;
    Rcpp::IntegerVector fixed;
    for (const bandcore::Family& f : bandcore::families()) {
        name.push_back(f.name);
        usage.push_back(f.usage());
        std::string list;
        for (const std::string& p : f.parameters) list += (list.empty() ? "" : ",") + p;
        parameters.push_back(list);
        conditions.push_back(f.conditions);
        description.push_back(f.description);
        discrete.push_back(f.discrete);
        fittable.push_back(f.fittable);
        fixed.push_back(f.fixed_parameters);
        form.push_back(false);
    }
    for (const bandcore::DistributionForm& f : bandcore::distribution_forms()) {
        const std::size_t colon = f.usage.find(':');
        name.push_back(f.usage.substr(0, colon));
        usage.push_back(f.usage);
        parameters.push_back(colon == std::string::npos ? "" : f.usage.substr(colon + 1));
        conditions.push_back("");
        description.push_back(f.description);
        discrete.push_back(NA_LOGICAL);
        fittable.push_back(false);
        fixed.push_back(0);
        form.push_back(true);
    }
    return Rcpp::DataFrame::create(Rcpp::_["name"] = name, Rcpp::_["usage"] = usage, Rcpp::_["parameters"] = parameters,
                                   Rcpp::_["conditions"] = conditions, Rcpp::_["description"] = description,
                                   Rcpp::_["discrete"] = discrete, Rcpp::_["fittable"] = fittable,
                                   Rcpp::_["fixed_parameters"] = fixed, Rcpp::_["form"] = form,
                                   Rcpp::_["stringsAsFactors"] = false);
}

// The library's rule on sample values (finite numbers), applied before the R side evaluates a
// distribution function at them.
// The library's registry of the one-sample statistics, one row each.
// [[Rcpp::export(bandcore_statistics)]]
Rcpp::DataFrame bc_statistics() {
    Rcpp::CharacterVector name, title, local_value, description, default_range;
    Rcpp::LogicalVector sup;
    for (const bandcore::StatisticEntry& e : bandcore::statistic_entries()) {
        name.push_back(e.name);
        title.push_back(e.title);
        local_value.push_back(e.local_value);
        description.push_back(e.description);
        default_range.push_back(e.default_range);
        sup.push_back(e.sup.has_value());
    }
    return Rcpp::DataFrame::create(Rcpp::_["name"] = name, Rcpp::_["title"] = title,
                                   Rcpp::_["local_value"] = local_value, Rcpp::_["description"] = description,
                                   Rcpp::_["default_range"] = default_range, Rcpp::_["sup"] = sup,
                                   Rcpp::_["stringsAsFactors"] = false);
}

// [[Rcpp::export(.bc_require_finite)]]
void bc_require_finite(Rcpp::NumericVector x) { bandcore::require_finite_sample(Rcpp::as<std::vector<double>>(x)); }

// The library's rule on a distribution function given as an R function: its values at the
// sample lie in [0, 1] and do not decrease.
// [[Rcpp::export(.bc_require_distribution_values)]]
void bc_require_distribution_values(Rcpp::NumericVector x, Rcpp::NumericVector Fx) {
    bandcore::require_distribution_values(Rcpp::as<std::vector<double>>(x), Rcpp::as<std::vector<double>>(Fx));
}

// The library's policy on missing (NA, NaN) and infinite sample values: the values kept, the
// count dropped, whether the result is NA (propagate) and the notice.
// [[Rcpp::export(.bc_apply_nan_policy)]]
Rcpp::List bc_apply_nan_policy(Rcpp::NumericVector x, std::string policy) {
    const bandcore::PolicySample out =
        bandcore::apply_nan_policy(Rcpp::as<std::vector<double>>(x), bandcore::parse_nan_policy(policy));
    return Rcpp::List::create(Rcpp::_["values"] = Rcpp::wrap(out.values),
                              Rcpp::_["dropped"] = static_cast<double>(out.dropped),
                              Rcpp::_["propagate"] = out.propagate_nan, Rcpp::_["notice"] = out.notice);
}

// The library's jump rule on a distribution function given as an R function F (called on
// vectors of points, on R's thread): NULL when F does not jump at the sample values, else the
// step function on the whole numbers it is, as a distribution list of kind "step".
// [[Rcpp::export(.bc_discrete_from_function)]]
SEXP bc_discrete_from_function(Rcpp::NumericVector x, Rcpp::Function F, std::string how_to_pass) {
    const bandcore::DistributionFunction values = [&F](const std::vector<double>& points) {
        return Rcpp::as<std::vector<double>>(F(Rcpp::wrap(points)));
    };
    const std::optional<Distribution> stepped =
        bandcore::discrete_distribution_from_function(Rcpp::as<std::vector<double>>(x), values, how_to_pass);
    if (!stepped) return R_NilValue;
    std::vector<double> atoms, tops;
    for (const Distribution::Jump& jump : stepped->jumps()) {
        atoms.push_back(jump.location);
        tops.push_back(jump.top);
    }
    return Rcpp::List::create(Rcpp::_["kind"] = "step", Rcpp::_["atoms"] = Rcpp::wrap(atoms),
                              Rcpp::_["values"] = Rcpp::wrap(tops));
}

// The library's listing of a law on the whole numbers 0, 1, ... given as R functions (R's
// psignrank and the like, called on R's thread): its cdf P(X <= k) and upper tail P(X > k) on
// vectors of whole numbers, searched from its median; a distribution list of kind "whole".
// [[Rcpp::export(.bc_whole_number_law)]]
Rcpp::List bc_whole_number_law(Rcpp::Function cdf, Rcpp::Function upper_tail, double median, std::string what) {
    const auto as_function = [](Rcpp::Function& f) -> bandcore::DistributionFunction {
        return [&f](const std::vector<double>& points) { return Rcpp::as<std::vector<double>>(f(Rcpp::wrap(points))); };
    };
    const Distribution law = bandcore::tabulated_whole_number_law(0, bandcore::unbounded_support, median,
                                                                  as_function(cdf), as_function(upper_tail), what);
    // F at every whole number listed, the first to the last atom (a listed number may hold no mass).
    const long first = static_cast<long>(law.jumps().front().location),
               last = static_cast<long>(law.jumps().back().location);
    std::vector<double> values;
    for (long k = first; k <= last; ++k) values.push_back(law.cdf(static_cast<double>(k)));
    return Rcpp::List::create(Rcpp::_["kind"] = "whole", Rcpp::_["first"] = static_cast<double>(first),
                              Rcpp::_["values"] = Rcpp::wrap(values), Rcpp::_["lowest"] = 0.0,
                              Rcpp::_["highest"] = static_cast<double>(bandcore::unbounded_support));
}

// The acceptance band of the test of n values against F at level alpha, at the points.
// [[Rcpp::export(.bc_acceptance_band)]]
Rcpp::List bc_acceptance_band(double n, double alpha, Rcpp::List d, Rcpp::NumericVector points) {
    const Distribution F = make_distribution(d);
    const int size = sample_size(n);
    const std::vector<double> x = Rcpp::as<std::vector<double>>(points);
    const bandcore::KsAcceptanceBand band =
        interruptible([&] { return bandcore::ks_acceptance_band(size, alpha, F, x); });
    return Rcpp::List::create(Rcpp::_["alpha"] = band.alpha, Rcpp::_["d"] = band.d, Rcpp::_["x"] = Rcpp::wrap(band.x),
                              Rcpp::_["cdf"] = Rcpp::wrap(band.cdf), Rcpp::_["lower"] = Rcpp::wrap(band.lower),
                              Rcpp::_["upper"] = Rcpp::wrap(band.upper));
}

// The sentence of a p-value that underflows, the library's for every interface.
// [[Rcpp::export(.bc_underflow_notice)]]
std::string bc_underflow_notice() { return bandcore::underflow_sentence(); }

// R's name ("two.sided", "less", "greater") of an alternative given in any form the library takes.
// [[Rcpp::export(.bc_alternative)]]
std::string bc_alternative(std::string alternative) {
    const bandcore::Alternative side = alternative_of(alternative);
    return side == bandcore::Alternative::two_sided ? "two.sided" : bandcore::to_string(side);
}

// P(D_n >= d) by the asymptotic law (bandcore::ks_asymptotic_sf), elementwise; n need not be whole.
// [[Rcpp::export(.bc_ks_asymptotic_sf)]]
Rcpp::NumericVector bc_ks_asymptotic_sf(double n, Rcpp::NumericVector d, std::string alternative) {
    const bandcore::Alternative side = alternative_of(alternative);
    Rcpp::NumericVector out(d.size());
    for (R_xlen_t i = 0; i < d.size(); ++i) out[i] = bandcore::ks_asymptotic_sf(n, d[i], side);
    return out;
}

// [[Rcpp::export(.bc_test)]]
Rcpp::List bc_test(Rcpp::NumericVector x, Rcpp::List d, std::string alternative) {
    const Distribution F = make_distribution(d);
    const std::vector<double> sample = Rcpp::as<std::vector<double>>(x);
    const bandcore::Alternative side = alternative_of(alternative);
    return to_list(interruptible([&] { return bandcore::ks_test(sample, F, side); }));
}

// The one-sample test with the p-value of the limiting law (R's exact = FALSE).
// [[Rcpp::export(.bc_test_asymptotic)]]
Rcpp::List bc_test_asymptotic(Rcpp::NumericVector x, Rcpp::List d, std::string alternative) {
    const Distribution F = make_distribution(d);
    const std::vector<double> sample = Rcpp::as<std::vector<double>>(x);
    const bandcore::Alternative side = alternative_of(alternative);
    return to_list(interruptible([&] { return bandcore::ks_test_asymptotic(sample, F, side); }));
}

// The test of x by a sup statistic; range NULL for the library's default.
// [[Rcpp::export(.bc_sup_test)]]
Rcpp::List bc_sup_test(Rcpp::NumericVector x, Rcpp::List d, std::string statistic, std::string alternative,
                       Rcpp::Nullable<Rcpp::NumericVector> range) {
    const Distribution F = make_distribution(d);
    const std::vector<double> sample = Rcpp::as<std::vector<double>>(x);
    const bandcore::SupStatistic which = bandcore::parse_sup_statistic(statistic);
    const bandcore::Alternative side = alternative_of(alternative);
    const std::optional<bandcore::SupRange> given = sup_range(range);
    return to_list(interruptible([&] { return bandcore::sup_test(sample, F, which, side, given); }));
}

// The parametric-bootstrap test of x against the member of `family` fitted to it, by the
// statistic "ks" or a sup statistic's name with its side and range (NULL: the default for n), on
// the library's default threads (workers NULL, as bandprob's and Python's) unless the caller says
// how many (<bandcore/workers.hpp>).
// [[Rcpp::export(.bc_bootstrap)]]
Rcpp::List bc_bootstrap(Rcpp::NumericVector x, std::string family, std::string statistic, std::string alternative,
                        Rcpp::Nullable<Rcpp::NumericVector> range, double replicates, double seed,
                        Rcpp::Nullable<Rcpp::NumericVector> workers) {
    const std::vector<double> sample = Rcpp::as<std::vector<double>>(x);
    // R's numbers as C's int and uint64_t; their ranges are the library's to check.
    if (!(std::isfinite(replicates) && replicates == std::floor(replicates))) {
        throw bandcore::input_error("the number of bootstrap replicates must be a whole number");
    }
    if (!(std::isfinite(seed) && seed == std::floor(seed) && seed >= 0 && seed < 18446744073709551616.0)) {
        throw bandcore::input_error("the seed must be a whole number in [0, 2^64)");
    }
    constexpr double int_max = std::numeric_limits<int>::max();
    const int B = static_cast<int>(std::max(-1.0, std::min(replicates, int_max)));
    const auto s = static_cast<std::uint64_t>(seed);
    const bandcore::Alternative side = alternative_of(alternative);
    if (statistic != "ks") statistic = bandcore::to_string(bandcore::parse_sup_statistic(statistic));
    const std::optional<bandcore::SupRange> ends = sup_range(range);
    const int threads = worker_count(workers);
    return to_list(
        interruptible([&] { return bandcore::bootstrap_test(sample, family, statistic, side, B, s, threads, ends); }));
}

// The two-sample test of data given as distinct values with their counts in x and in y.
// [[Rcpp::export(.bc_test_2samp_counts)]]
Rcpp::List bc_test_2samp_counts(Rcpp::NumericVector values, Rcpp::NumericVector x_counts, Rcpp::NumericVector y_counts,
                                std::string alternative) {
    const std::vector<double> v = Rcpp::as<std::vector<double>>(values);
    const std::vector<std::int64_t> cx = counts(x_counts), cy = counts(y_counts);
    const bandcore::Alternative side = alternative_of(alternative);
    return to_list(interruptible([&] { return bandcore::ks_2samp_counts(v, cx, cy, side); }));
}

// The one-sample test of data given as values with their counts.
// [[Rcpp::export(.bc_test_counts)]]
Rcpp::List bc_test_counts(Rcpp::NumericVector values, Rcpp::NumericVector value_counts, Rcpp::List d,
                          std::string alternative) {
    const Distribution F = make_distribution(d);
    const std::vector<double> v = Rcpp::as<std::vector<double>>(values);
    // Beyond the largest one-sample size a count is that size plus one, which the library refuses.
    const std::vector<std::int64_t> c = counts(value_counts, static_cast<double>(bandcore::max_discrete_ks_n) + 1);
    const bandcore::Alternative side = alternative_of(alternative);
    return to_list(interruptible([&] { return bandcore::ks_test_counts(v, c, F, side); }));
}

// The law's cdf P(D_n < q) or sf P(D_n >= q), or their logs, elementwise over q and n (of
// equal length).
// [[Rcpp::export(.bc_pks)]]
Rcpp::NumericVector bc_pks(Rcpp::NumericVector q, Rcpp::NumericVector n, Rcpp::List d, bool lower, bool log_p,
                           std::string alternative) {
    const Distribution F = make_distribution(d);
    const bandcore::Alternative side = alternative_of(alternative);
    return over_laws(
        q, n, [&](int size) { return bandcore::KsDistribution(size, F, side); },
        [&](const bandcore::KsDistribution& law, const std::vector<double>& v) {
            if (log_p) return lower ? log_cdf(law, v, 1) : log_sf(law, v, 1);
            return lower ? cdf(law, v, 1) : sf(law, v, 1);
        });
}

// The law's quantile (lower tail) or isf (upper tail), elementwise over p and n, by the
// library's rule of that name.
// [[Rcpp::export(.bc_qks)]]
Rcpp::NumericVector bc_qks(Rcpp::NumericVector p, Rcpp::NumericVector n, Rcpp::List d, bool lower,
                           std::string alternative, std::string rule) {
    const Distribution F = make_distribution(d);
    const bandcore::QuantileRule how = bandcore::parse_quantile_rule(rule);
    const bandcore::Alternative side = alternative_of(alternative);
    return over_laws(
        p, n, [&](int size) { return bandcore::KsDistribution(size, F, side); },
        [&](const bandcore::KsDistribution& law, const std::vector<double>& v) {
            return lower ? quantile(law, v, 1, how) : isf(law, v, 1, how);
        });
}

// [[Rcpp::export(.bc_band)]]
Rcpp::List bc_band(double n, Rcpp::NumericVector g_steps, Rcpp::NumericVector h_steps) {
    const int size = sample_size(n);
    const std::vector<double> g = Rcpp::as<std::vector<double>>(g_steps), h = Rcpp::as<std::vector<double>>(h_steps);
    return to_list(interruptible([&] { return bandcore::ecdf_band_probability(size, g, h); }));
}

// [[Rcpp::export(.bc_critical)]]
Rcpp::List bc_critical(double n, double alpha, Rcpp::List d, std::string alternative) {
    const Distribution F = make_distribution(d);
    const int size = sample_size(n);
    const bandcore::Alternative side = alternative_of(alternative);
    return to_list(interruptible([&] { return bandcore::ks_critical_value(size, alpha, F, side); }));
}

// [[Rcpp::export(.bc_confidence_band)]]
Rcpp::List bc_confidence_band(Rcpp::NumericVector x, double alpha) {
    const std::vector<double> sample = Rcpp::as<std::vector<double>>(x);
    return to_list(interruptible([&] { return bandcore::ks_confidence_band(sample, alpha); }));
}

// P(D_n(F) >= d) for n samples from G, elementwise over d.
// [[Rcpp::export(.bc_power)]]
Rcpp::NumericVector bc_power(double n, Rcpp::NumericVector d, Rcpp::List f, Rcpp::List g, std::string alternative) {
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
}

// A whole number for a count of the library (points K, the largest rank L): only the
// conversion is checked here, the library checks the range.
namespace {
int whole_count(double value, const char* name) {
    if (!(std::isfinite(value) && value == std::floor(value) && std::fabs(value) <= std::numeric_limits<int>::max())) {
        throw bandcore::input_error(std::string(name) + " must be a whole number, not " + number_text(value));
    }
    return static_cast<int>(value);
}
}  // namespace

// The ell band at the given values of F, at K equally spaced points, or at a discrete F's atoms.
// [[Rcpp::export(.bc_ell_band_at)]]
Rcpp::List bc_ell_band_at(double n, double alpha, Rcpp::NumericVector points) {
    const int size = sample_size(n);
    const std::vector<double> at = Rcpp::as<std::vector<double>>(points);
    return to_list(interruptible([&] { return bandcore::ell_band(size, alpha, at); }));
}

// [[Rcpp::export(.bc_ell_band_equally_spaced)]]
Rcpp::List bc_ell_band_equally_spaced(double n, double alpha, double K) {
    const int size = sample_size(n), count = whole_count(K, "K");
    return to_list(interruptible([&] { return bandcore::ell_band(size, alpha, count); }));
}

// The ell band of a continuous F on the quantile scale (a Q-Q plot's band).
// [[Rcpp::export(.bc_ell_qq_band)]]
Rcpp::List bc_ell_qq_band(double n, double alpha, Rcpp::List d) {
    const Distribution F = make_distribution(d);
    const int size = sample_size(n);
    return to_list(interruptible([&] { return bandcore::ell_qq_band(size, alpha, F); }));
}

// [[Rcpp::export(.bc_ell_band_atoms)]]
Rcpp::List bc_ell_band_atoms(double n, double alpha, Rcpp::List d) {
    const Distribution F = make_distribution(d);
    const int size = sample_size(n);
    return to_list(interruptible([&] { return bandcore::ell_band(size, alpha, F); }));
}

// Simulation-based calibration of the ranks of each parameter (one numeric vector each).
// [[Rcpp::export(.bc_sbc_test)]]
Rcpp::List bc_sbc_test(Rcpp::List ranks, double max_rank, double alpha, Rcpp::Nullable<Rcpp::NumericVector> workers) {
    std::vector<std::vector<double>> rows;
    for (R_xlen_t p = 0; p < ranks.size(); ++p) rows.push_back(Rcpp::as<std::vector<double>>(ranks[p]));
    const int L = whole_count(max_rank, "max.rank"), threads = worker_count(workers);
    return to_list(interruptible([&] { return bandcore::sbc_test(rows, L, alpha, threads); }));
}

// The two-sample test by the statistic the library names ("ks", "ell"), exact or by its limiting
// law (R's exact = FALSE), as the library chooses it for every interface.
// [[Rcpp::export(.bc_two_sample_test)]]
Rcpp::List bc_two_sample_test(Rcpp::NumericVector x, Rcpp::NumericVector y, std::string statistic,
                              std::string alternative, bool exact) {
    const std::vector<double> xs = Rcpp::as<std::vector<double>>(x), ys = Rcpp::as<std::vector<double>>(y);
    const bandcore::Alternative side = alternative_of(alternative);
    const bandcore::TwoSampleMethod method =
        exact ? bandcore::TwoSampleMethod::exact : bandcore::TwoSampleMethod::asymptotic;
    return to_list(interruptible([&] { return bandcore::two_sample_test(xs, ys, statistic, side, method); }));
}

// The law of a sup statistic T (any the library names) for n samples from F: P(T < q) or
// P(T >= q), or their logs, elementwise over q and n (of equal length).
// [[Rcpp::export(.bc_psup)]]
Rcpp::NumericVector bc_psup(Rcpp::NumericVector q, Rcpp::NumericVector n, Rcpp::List d, std::string statistic,
                            std::string alternative, Rcpp::Nullable<Rcpp::NumericVector> range, bool lower,
                            bool log_p) {
    const Distribution F = make_distribution(d);
    const bandcore::SupBandStatistic T = sup_statistic(statistic, alternative, range);
    return over_laws(
        q, n, [&](int size) { return bandcore::SupDistribution(size, T, F); },
        [&](const bandcore::SupDistribution& law, const std::vector<double>& v) {
            std::vector<double> out =
                lower ? std::vector<double>(v.size()) : bandcore::sup_sf_batch(law.n(), v, F, T, 1);
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (lower) out[i] = cdf(law, v[i]);
                if (log_p) out[i] = std::log(out[i]);
            }
            return out;
        });
}

// The critical value isf (upper tail) of a sup statistic's law, or its quantile (lower tail:
// isf at 1 - p), elementwise over p and n, by the library's rule of that name.
// [[Rcpp::export(.bc_qsup)]]
Rcpp::NumericVector bc_qsup(Rcpp::NumericVector p, Rcpp::NumericVector n, Rcpp::List d, std::string statistic,
                            std::string alternative, Rcpp::Nullable<Rcpp::NumericVector> range, bool lower,
                            std::string rule) {
    const Distribution F = make_distribution(d);
    const bandcore::SupBandStatistic T = sup_statistic(statistic, alternative, range);
    const bandcore::QuantileRule how = bandcore::parse_quantile_rule(rule);
    return over_laws(
        p, n, [&](int size) { return bandcore::SupDistribution(size, T, F); },
        [&](const bandcore::SupDistribution& law, const std::vector<double>& v) {
            std::vector<double> out(v.size());
            for (std::size_t i = 0; i < v.size(); ++i) out[i] = isf(law, lower ? 1 - v[i] : v[i], how);
            return out;
        });
}

// The critical value of a sup statistic's test at level alpha, with the statistic's name and
// the range used.
// [[Rcpp::export(.bc_sup_critical)]]
Rcpp::List bc_sup_critical(double n, double alpha, Rcpp::List d, std::string statistic, std::string alternative,
                           Rcpp::Nullable<Rcpp::NumericVector> range, std::string rule) {
    const Distribution F = make_distribution(d);
    const int size = sample_size(n);
    const bandcore::SupBandStatistic T = sup_statistic(statistic, alternative, range);
    const bandcore::QuantileRule how = bandcore::parse_quantile_rule(rule);
    const bandcore::SupRange used = T.range(size);
    Rcpp::List out = to_list(
        interruptible([&] { return bandcore::isf_details(bandcore::SupDistribution(size, T, F), alpha, how); }));
    out["statistic"] = T.name();
    out["range"] = Rcpp::NumericVector::create(used.lower, used.upper);
    return out;
}

// P(T(F) >= t) for n samples from G, elementwise over t.
// [[Rcpp::export(.bc_sup_power)]]
Rcpp::NumericVector bc_sup_power(double n, Rcpp::NumericVector t, Rcpp::List f, Rcpp::List g, std::string statistic,
                                 std::string alternative, Rcpp::Nullable<Rcpp::NumericVector> range) {
    const Distribution F = make_distribution(f), G = make_distribution(g);
    const int size = sample_size(n);
    const bandcore::SupBandStatistic T = sup_statistic(statistic, alternative, range);
    const std::vector<double> ts = Rcpp::as<std::vector<double>>(t);
    const double na = NA_REAL;
    return Rcpp::wrap(interruptible([&] {
        std::vector<double> out(ts.size());
        for (std::size_t i = 0; i < ts.size(); ++i) {
            out[i] = R_IsNA(ts[i]) ? na : bandcore::sup_power(size, ts[i], T, F, G);
        }
        return out;
    }));
}

// The tests of several samples by one sup statistic (bandcore::sup_test_batch: samples whose
// statistics are equal share one band), on `workers` threads.
// [[Rcpp::export(.bc_sup_test_batch)]]
Rcpp::List bc_sup_test_batch(Rcpp::List samples, Rcpp::List d, std::string statistic, std::string alternative,
                             Rcpp::Nullable<Rcpp::NumericVector> range, Rcpp::Nullable<Rcpp::NumericVector> workers) {
    const Distribution F = make_distribution(d);
    std::vector<std::vector<double>> rows;
    for (R_xlen_t i = 0; i < samples.size(); ++i) rows.push_back(Rcpp::as<std::vector<double>>(samples[i]));
    const bandcore::SupStatistic which = bandcore::parse_sup_statistic(statistic);
    const bandcore::Alternative side = alternative_of(alternative);
    const std::optional<bandcore::SupRange> given = sup_range(range);
    const int threads = worker_count(workers);
    const std::vector<bandcore::SupTestResult> results =
        interruptible([&] { return bandcore::sup_test_batch(rows, F, which, threads, side, given); });
    Rcpp::List out(results.size());
    for (std::size_t i = 0; i < results.size(); ++i) out[i] = to_list(results[i]);
    return out;
}
