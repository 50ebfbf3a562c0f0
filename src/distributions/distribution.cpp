#include <bandcore/distribution.hpp>

#include <bandcore/errors.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "distributions/distribution_model.hpp"

namespace bandcore {
namespace {
using detail::DistributionModel;
using Jump = Distribution::Jump;

[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

// Probabilities of a discrete F that sum to 1 within this are accepted and normalised (a
// table written with ten digits); within exact_sum_tolerance they are taken as they stand,
// as the rounding of a sum of doubles.
constexpr double probability_sum_tolerance = 1e-9;
constexpr double exact_sum_tolerance = 1e-12;
// A discrete law's support is listed until less than this is left beyond it: the smallest
// normal double, so that every tail a band can name near F = 0 or F = 1 (a band carries 1 - F
// as its own double) has its atoms. A single far observation makes a sup statistic large: at
// n = 5 from Poisson(2) one value with P(X >= x) = 1e-45 gives Berk-Jones' M- about 20, so that
// P(M- >= 20) needs the atoms down to there. A support that would then hold more than
// max_support_points is listed to shallow_tail instead (a KS band cannot hold a step in a jump
// of less than that); beyond it F is 1, and a value there has an infinite sup statistic.
constexpr double negligible_tail = std::numeric_limits<double>::min();
constexpr double shallow_tail = 1e-18;

std::string full_digits(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// F on whole numbers first, first + 1, ...: cumulative[k] = F(first + k), the last one 1;
// upper_tails[k] = 1 - F(first + k) where the family gives it (else empty).
class IntegerModel final : public DistributionModel {
public:
    IntegerModel(long first, std::vector<double> cumulative, std::vector<double> upper_tails, std::vector<Jump> jumps,
                 std::string name, long lowest, long highest)
        : DistributionModel(std::move(jumps), std::move(name)),
          first_(first),
          cumulative_(std::move(cumulative)),
          upper_tails_(std::move(upper_tails)),
          lowest_(lowest),
          highest_(highest) {}

    double cdf(double x) const override {
        if (std::isnan(x)) return std::numeric_limits<double>::quiet_NaN();
        if (x < static_cast<double>(first_)) return 0;
        const double k = std::floor(x) - static_cast<double>(first_);
        return k >= static_cast<double>(cumulative_.size()) ? 1 : cumulative_[static_cast<std::size_t>(k)];
    }
    double left_limit(double x) const override { return cdf(std::ceil(x) - 1); }
    double nearest_unlisted_atom(double x) const override {
        const double k = std::round(x);
        const double last = static_cast<double>(first_) + static_cast<double>(cumulative_.size()) - 1;
        const bool unlisted = k >= static_cast<double>(lowest_) && k <= static_cast<double>(highest_) &&
                              (k < static_cast<double>(first_) || k > last);
        return unlisted ? k : std::numeric_limits<double>::quiet_NaN();
    }
    double upper_tail(double x) const override {
        if (upper_tails_.empty() || std::isnan(x)) return 1 - cdf(x);
        if (x < static_cast<double>(first_)) return 1;
        const double k = std::floor(x) - static_cast<double>(first_);
        return k >= static_cast<double>(upper_tails_.size()) ? 0 : upper_tails_[static_cast<std::size_t>(k)];
    }
    double upper_tail_from(double x) const override { return upper_tail(std::ceil(x) - 1); }

private:
    long first_;
    std::vector<double> cumulative_;
    std::vector<double> upper_tails_;
    long lowest_, highest_;  // the whole support, beyond the listed one
};

// F given by points xs with the values just left of them (left) and at them (right):
// piecewise linear in between, or constant (a step function) when steps_only, then with the
// upper tails 1 - right where they are known (upper_tails, else empty).
class TabulatedModel final : public DistributionModel {
public:
    TabulatedModel(std::vector<double> xs, std::vector<double> left, std::vector<double> right, std::vector<Jump> jumps,
                   bool steps_only, std::string name, std::vector<double> upper_tails = {})
        : DistributionModel(std::move(jumps), std::move(name)),
          xs_(std::move(xs)),
          left_(std::move(left)),
          right_(std::move(right)),
          steps_only_(steps_only),
          upper_tails_(std::move(upper_tails)) {}

    double cdf(double x) const override { return value(x, false); }
    double left_limit(double x) const override { return value(x, true); }
    double upper_tail(double x) const override { return tail(x, false); }
    double upper_tail_from(double x) const override { return tail(x, true); }

private:
    double tail(double x, bool left_of) const {
        if (upper_tails_.empty() || std::isnan(x)) return 1 - value(x, left_of);
        const auto at =
            left_of ? std::lower_bound(xs_.begin(), xs_.end(), x) : std::upper_bound(xs_.begin(), xs_.end(), x);
        const auto i = static_cast<std::size_t>(at - xs_.begin());
        return i == 0 ? 1 : upper_tails_[i - 1];
    }

    double value(double x, bool left_of) const {
        if (std::isnan(x)) return x;
        // Index of the first point strictly above x (or at x for a left limit).
        const auto at =
            left_of ? std::lower_bound(xs_.begin(), xs_.end(), x) : std::upper_bound(xs_.begin(), xs_.end(), x);
        const auto i = static_cast<std::size_t>(at - xs_.begin());
        if (i == 0) return 0;
        if (i == xs_.size()) return 1;
        if (steps_only_) return right_[i - 1];
        // Between point i-1 (value after it) and point i (value before it). The value is
        // clamped to that piece's ends, so that rounding never lets F(x-) exceed F(x).
        const double x0 = xs_[i - 1], x1 = xs_[i], f0 = right_[i - 1], f1 = left_[i];
        return std::clamp(f0 + (f1 - f0) * (x - x0) / (x1 - x0), f0, f1);
    }

    std::vector<double> xs_, left_, right_;
    bool steps_only_;
    std::vector<double> upper_tails_;
};

// F given by a function, with its jumps listed.
class FunctionModel final : public DistributionModel {
public:
    FunctionModel(std::function<double(double)> cdf, std::vector<Jump> jumps, std::string name)
        : DistributionModel(std::move(jumps), std::move(name)), cdf_(std::move(cdf)) {}

    double cdf(double x) const override {
        if (std::isnan(x)) return x;
        if (std::isinf(x)) return x < 0 ? 0 : 1;
        return std::clamp(cdf_(x), 0.0, 1.0);
    }
    double left_limit(double x) const override {
        const auto& list = jumps();
        const auto at = std::lower_bound(list.begin(), list.end(), x,
                                         [](const Jump& jump, double value) { return jump.location < value; });
        if (at != list.end() && at->location == x) return at->bottom;
        return cdf(x);
    }

private:
    std::function<double(double)> cdf_;
};

// More atoms than a distribution lists are refused before anything is built from them.
void check_atom_count(std::size_t count, const char* what) {
    if (count > static_cast<std::size_t>(max_support_points)) {
        invalid(std::string(what) + ": " + std::to_string(count) +
                " atoms, more than the 10^7 a distribution may list");
    }
}

void check_ascending(const std::vector<double>& atoms, const char* what) {
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (!std::isfinite(atoms[i])) invalid(std::string(what) + ": an atom is not a finite number");
        if (i > 0 && !(atoms[i - 1] < atoms[i])) invalid(std::string(what) + ": the atoms must ascend strictly");
    }
}

void check_jumps(const std::vector<Jump>& jumps, const char* what) {
    for (std::size_t i = 0; i < jumps.size(); ++i) {
        const Jump& jump = jumps[i];
        if (!std::isfinite(jump.location)) invalid(std::string(what) + ": a jump's location is not a finite number");
        if (!(0 <= jump.bottom && jump.bottom < jump.top && jump.top <= 1)) {
            invalid(std::string(what) + ": a jump needs 0 <= F(x-) < F(x) <= 1");
        }
        if (i > 0 && !(jumps[i - 1].location < jump.location && jumps[i - 1].top <= jump.bottom)) {
            invalid(std::string(what) + ": the jumps must ascend, with F non-decreasing");
        }
    }
}

// The jump of an atom at x whose F(x) is `value` after F(x-) = `below`. An atom is kept even
// when its probability is below the spacing of the doubles near F there (a binomial's far tail
// near 1, a 1e-20 listed in a file), so that F(x) rounds to F(x-): it stays in the support,
// with a jump whose two ends are the same double. F's values are what they would be without
// it, so no probability changes; but a sample value at x lies on an atom, not off the support,
// and a value within 1e-9 of x is not moved onto a neighbouring atom.
Jump atom_jump(double x, double below, double value) { return {x, below, value}; }

std::vector<Jump> atom_jumps(const std::vector<double>& atoms, const std::vector<double>& values, const char* what) {
    std::vector<Jump> jumps;
    jumps.reserve(atoms.size());
    double below = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (!(values[i] > 0 && values[i] <= 1 && values[i] >= below)) {
            invalid(std::string(what) + ": the values must lie in (0, 1] and must not decrease");
        }
        jumps.push_back(atom_jump(atoms[i], below, values[i]));
        below = values[i];
    }
    return jumps;
}
}  // namespace

namespace detail {
Distribution integer_distribution(long first, const std::vector<double>& cumulative, std::string name) {
    return integer_distribution(first, cumulative, {}, std::move(name));
}

Distribution integer_distribution(long first, const std::vector<double>& cumulative,
                                  const std::vector<double>& upper_tails, std::string name) {
    return integer_distribution(first, cumulative, upper_tails, std::move(name), first,
                                first + static_cast<long>(cumulative.size()) - 1);
}

Distribution integer_distribution(long first, const std::vector<double>& cumulative_in,
                                  const std::vector<double>& upper_tails_in, std::string name, long lowest,
                                  long highest) {
    assert(upper_tails_in.empty() || upper_tails_in.size() == cumulative_in.size());
    std::vector<double> cumulative;
    std::vector<Jump> jumps;
    // Reserved: a support of 10^7 points grown by doubling would hold both storages at once.
    cumulative.reserve(cumulative_in.size());
    jumps.reserve(cumulative_in.size());
    // The families list their support from `first` on, where every whole number holds
    // probability: each is an atom from the first with F > 0 on (F clamped to be
    // non-decreasing against the rounding of a distribution function).
    double below = 0;
    for (std::size_t k = 0; k < cumulative_in.size(); ++k) {
        const double at = std::max(below, k + 1 == cumulative_in.size() ? 1.0 : std::min(1.0, cumulative_in[k]));
        cumulative.push_back(at);
        if (at > 0) jumps.push_back(atom_jump(static_cast<double>(first + static_cast<long>(k)), below, at));
        below = at;
    }
    // The tails as F: non-increasing against their rounding, 0 at the last point, which holds
    // what lies above it; a tail whose F is still 0 (below the support's first atom) is 1.
    std::vector<double> upper_tails;
    upper_tails.reserve(upper_tails_in.size());
    double above = 1;
    for (std::size_t k = 0; k < upper_tails_in.size(); ++k) {
        double tail = k + 1 == upper_tails_in.size() ? 0.0 : std::clamp(upper_tails_in[k], 0.0, 1.0);
        if (cumulative[k] == 0 || std::isnan(tail)) tail = 1 - cumulative[k];
        above = std::min(above, tail);
        upper_tails.push_back(above);
    }
    return DistributionAccess::wrap(std::make_shared<IntegerModel>(first, std::move(cumulative), std::move(upper_tails),
                                                                   std::move(jumps), std::move(name), lowest, highest));
}
}  // namespace detail

namespace {
// The support down to `tail` on both sides, or nothing when it holds more than
// max_support_points numbers.
std::optional<IntegerSupport> support_to_tail(long lowest, long highest, double start,
                                              const std::function<double(long)>& cdf,
                                              const std::function<double(long)>& upper_tail, double tail) {
    // The start must itself lie within the longest support listed (a geometric:1e-31 has mean
    // 1e31, which no long holds).
    if (!(start <= static_cast<double>(lowest) + max_support_points)) return std::nullopt;
    long last = std::clamp(static_cast<long>(std::max(start, static_cast<double>(lowest))), lowest, highest);
    const long searched_from = last;
    while (last < highest && upper_tail(last) >= tail) {
        last = std::min(highest, last + 1 + last / 64);
        if (last - searched_from > max_support_points) return std::nullopt;
    }
    // Below the first k with F(k) >= tail, F is taken as 0 (what lies below goes to the jump at
    // k), so that a Poisson(10^7) lists 2.4 * 10^5 counts, not 10^7.
    long first = lowest;
    if (cdf(first) < tail) {
        long lo = lowest, hi = last;  // F(lo) < tail <= F(hi) (F(last) = 1 but for the tail)
        while (hi - lo > 1) {
            const long mid = lo + (hi - lo) / 2;
            (cdf(mid) >= tail ? hi : lo) = mid;
        }
        first = hi;
    }
    if (last - first >= max_support_points) return std::nullopt;
    return IntegerSupport{first, last};
}
}  // namespace

IntegerSupport integer_support(long lowest, long highest, double start, const std::function<double(long)>& cdf,
                               const std::function<double(long)>& upper_tail, const std::string& what) {
    if (const auto deep = support_to_tail(lowest, highest, start, cdf, upper_tail, negligible_tail)) return *deep;
    if (const auto shallow = support_to_tail(lowest, highest, start, cdf, upper_tail, shallow_tail)) return *shallow;
    invalid(what + ": the support up to a tail of 1e-18 has more than 10^7 points");
}

IntegerSupport integer_support(long lowest, long highest, double start, const std::function<double(long)>& cdf,
                               const std::function<double(long)>& upper_tail, const std::string& what,
                               IntegerSupport reach) {
    IntegerSupport support = integer_support(lowest, highest, start, cdf, upper_tail, what);
    if (reach.first <= reach.last) {
        support.first = std::min(support.first, std::clamp(reach.first, lowest, highest));
        support.last = std::max(support.last, std::clamp(reach.last, lowest, highest));
    }
    if (support.last - support.first >= max_support_points) {
        invalid(what + ": the support from the sample's smallest to its largest value has more than 10^7 points");
    }
    return support;
}

Distribution Distribution::on_whole_numbers(long first, const std::vector<double>& cumulative, long lowest,
                                            long highest) {
    if (cumulative.empty()) invalid("law on the whole numbers: no values listed");
    check_atom_count(cumulative.size(), "law on the whole numbers");
    const long last = first + static_cast<long>(cumulative.size()) - 1;
    if (!(lowest <= first && last <= highest)) {
        invalid("law on the whole numbers: the listed numbers must lie within lowest .. highest");
    }
    double below = 0;
    for (const double value : cumulative) {
        if (!(value >= below && value <= 1)) {
            invalid("law on the whole numbers: the values must lie in [0, 1] and must not decrease");
        }
        below = value;
    }
    return detail::integer_distribution(first, cumulative, {}, "law on the whole numbers", lowest, highest);
}

Distribution::Distribution(std::shared_ptr<const detail::DistributionModel> model) : model_(std::move(model)) {}

double Distribution::cdf(double x) const { return model_->cdf(x); }
double Distribution::left_limit(double x) const { return std::min(model_->left_limit(x), model_->cdf(x)); }
double Distribution::upper_tail(double x) const { return model_->upper_tail(x); }
double Distribution::upper_tail_from(double x) const {
    return std::max(model_->upper_tail_from(x), model_->upper_tail(x));
}
const std::vector<Distribution::Jump>& Distribution::jumps() const { return model_->jumps(); }
bool Distribution::is_discrete() const {
    double mass = 0;
    for (const Jump& jump : jumps()) mass += jump.top - jump.bottom;
    return !jumps().empty() && mass > 1 - exact_sum_tolerance;
}

const std::string& Distribution::name() const { return name_.empty() ? model_->name() : name_; }

Distribution Distribution::discrete(const std::vector<double>& atoms, const std::vector<double>& probabilities) {
    return detail::discrete_distribution(atoms, probabilities, "discrete distribution", "the probabilities");
}

namespace detail {
Distribution discrete_distribution(const std::vector<double>& atoms, const std::vector<double>& probabilities,
                                   const std::string& what, const std::string& probabilities_named) {
    if (atoms.empty() || atoms.size() != probabilities.size()) {
        invalid(what + ": needs as many probabilities as atoms, at least one");
    }
    check_atom_count(atoms.size(), what.c_str());
    check_ascending(atoms, what.c_str());
    std::vector<double> values;
    double total = 0;
    for (double p : probabilities) {
        if (!(p > 0 && p <= 1)) invalid(what + ": every probability must lie in (0, 1]");
        total += p;
        values.push_back(total);
    }
    // The upper tails summed from the top, so that a tail near F = 1 keeps its own digits.
    std::vector<double> tails(probabilities.size(), 0.0);
    for (std::size_t i = probabilities.size() - 1; i > 0; --i) tails[i - 1] = tails[i] + probabilities[i];
    const double deviation = total - 1;
    if (std::fabs(deviation) > probability_sum_tolerance) {
        invalid(what + ": " + probabilities_named + " sum to " + full_digits(total) + ", not 1 (off by " +
                full_digits(deviation) + ")");
    }
    // Probabilities written with a few digits sum to 1 only up to their rounding: normalise.
    if (std::fabs(deviation) > exact_sum_tolerance) {
        for (double& value : values) value /= total;
        for (double& tail : tails) tail /= total;
    }
    // A sum taken as it stands may pass 1 (by less than exact_sum_tolerance) before the last
    // atom; the atoms after that are kept like those too small to move the sum.
    for (double& value : values) value = std::min(value, 1.0);
    values.back() = 1;  // the rounding of the running sum must not leave F short of 1
    Distribution F = step_function_with_tails(atoms, values, tails);
    if (std::fabs(deviation) > exact_sum_tolerance) {
        DistributionAccess::add_note(F,
                                     "the probabilities summed to " + full_digits(total) + " and were normalised to 1");
    }
    return F;
}
}  // namespace detail

Distribution Distribution::step_function(const std::vector<double>& atoms, const std::vector<double>& cdf_values) {
    return detail::step_function_with_tails(atoms, cdf_values, {});
}

namespace detail {
Distribution step_function_with_tails(const std::vector<double>& atoms, const std::vector<double>& cdf_values,
                                      const std::vector<double>& upper_tails_in) {
    if (atoms.empty() || atoms.size() != cdf_values.size()) {
        invalid("step function: needs as many values as atoms, at least one");
    }
    check_atom_count(atoms.size(), "step function");
    check_ascending(atoms, "step function");
    std::vector<Jump> jumps = atom_jumps(atoms, cdf_values, "step function");
    std::vector<double> left(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) left[i] = jumps[i].bottom;
    // The tails as F: non-increasing in [0, 1], 0 from the last atom on (a NaN: 1 - F).
    assert(upper_tails_in.empty() || upper_tails_in.size() == atoms.size());
    std::vector<double> upper_tails;
    double above = 1;
    for (std::size_t i = 0; i < upper_tails_in.size(); ++i) {
        double tail = i + 1 == upper_tails_in.size() ? 0.0 : std::clamp(upper_tails_in[i], 0.0, 1.0);
        if (std::isnan(upper_tails_in[i])) tail = 1 - cdf_values[i];
        above = std::min(above, tail);
        upper_tails.push_back(above);
    }
    return DistributionAccess::wrap(std::make_shared<TabulatedModel>(
        atoms, std::move(left), cdf_values, std::move(jumps), true, "discrete", std::move(upper_tails)));
}
}  // namespace detail

Distribution Distribution::piecewise_linear(const std::vector<Jump>& jumps,
                                            const std::vector<std::pair<double, double>>& points) {
    check_jumps(jumps, "piecewise-linear distribution");
    struct Entry {
        double x, left, right;
    };
    std::vector<Entry> entries;
    entries.reserve(jumps.size() + points.size());
    for (const Jump& jump : jumps) entries.push_back({jump.location, jump.bottom, jump.top});
    for (const auto& [x, value] : points) {
        if (!std::isfinite(x) || !(0 <= value && value <= 1)) {
            invalid("piecewise-linear distribution: a point needs a finite x and 0 <= F <= 1");
        }
        entries.push_back({x, value, value});
    }
    if (entries.empty()) invalid("piecewise-linear distribution: no points and no jumps");
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.x < b.x; });
    std::vector<double> xs, left, right;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].x == entries[i - 1].x) invalid("piecewise-linear distribution: two entries at one x");
        if (i > 0 && entries[i].left < right.back()) invalid("piecewise-linear distribution: F decreases");
        xs.push_back(entries[i].x);
        left.push_back(entries[i].left);
        right.push_back(entries[i].right);
    }
    if (left.front() != 0) invalid("piecewise-linear distribution: F must start at 0");
    if (right.back() != 1) invalid("piecewise-linear distribution: F must end at 1");
    return Distribution(std::make_shared<TabulatedModel>(std::move(xs), std::move(left), std::move(right), jumps, false,
                                                         "piecewise-linear"));
}

Distribution Distribution::from_function(std::function<double(double)> cdf, std::vector<Jump> jumps, std::string name) {
    if (!cdf) invalid("distribution from a function: no function given");
    check_jumps(jumps, "distribution from a function");
    return Distribution(std::make_shared<FunctionModel>(std::move(cdf), std::move(jumps), std::move(name)));
}

}  // namespace bandcore
