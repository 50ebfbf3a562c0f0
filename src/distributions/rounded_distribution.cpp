// The discrete distribution of a continuous measurement recorded on a grid: X ~ G rounded to
// the nearest multiple of H has atoms k H with P(X = k H) = G((k + 1/2) H) - G((k - 1/2) H),
// so F(k H) = G((k + 1/2) H); with an offset D (round:H,D) the cell of k H starts D below it,
// F(k H) = G(k H - D + H). Data with ties from a continuous model are tested against this F,
// not against G.

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/text_conversions.hpp>

#include "distributions/distribution_model.hpp"

namespace bandcore::detail {

double grid_point(double k, double H) {
    // For a step 1/m (0.1, 0.25, 0.01) the grid points are k / m, the doubles nearest to the
    // decimals k/m as data files write them; k * 0.1 would be 4.3000000000000007 for 4.3.
    const double per_unit = std::round(1 / H);
    const bool unit_fraction = per_unit >= 1 && std::fabs(1 / H - per_unit) <= 1e-9 * per_unit;
    return unit_fraction ? k / per_unit : k * H;
}

double RecordingGrid::index_of(double x) const {
    // The nearest multiple as std::round finds it for the default, as before offsets existed.
    return upper_fraction == 0.5 ? std::round(x / step) : std::ceil(x / step - upper_fraction);
}

RecordingGrid parse_recording_grid(const std::string& text, const std::string& what) {
    RecordingGrid grid;
    grid.text = text;
    const std::size_t comma = text.find(',');
    const std::string step = text.substr(0, comma);
    if (parse_double(step, grid.step) != NumberError::none || !(grid.step > 0) || !std::isfinite(grid.step)) {
        throw input_error(what + ": the step H '" + step + "' is not a number > 0");
    }
    if (comma == std::string::npos) return grid;
    const std::string offset = text.substr(comma + 1);
    double D = 0;
    if (parse_double(offset, D) != NumberError::none || !(D >= 0 && D <= grid.step)) {
        throw input_error(what + ": the offset D '" + offset + "' is not a number in [0, H] (H = " + step +
                          "; round:H,D records X in (v - D, v - D + H] as v)");
    }
    grid.upper_fraction = 1 - D / grid.step;
    return grid;
}

namespace {
// The grid covers G's range but for tails of less than this on either side: a smaller atom
// cannot hold a step of a band in double precision.
constexpr double negligible_tail = 1e-18;
// At most this many grid points: each costs an evaluation of G, and some of Boost.Math's
// are slow (the incomplete gamma of chi-squared:1e8 takes about 100 microseconds a point: at
// 4 * 10^6 points, round:0.0625:chi-squared:1e8 took five minutes). A grid this fine is
// already finer than any recording of data with ties.
constexpr double max_grid_points = 100000;
// The grid points that hold probability run from below the median's point to above it, so a
// search that has to go farther than this from the median's point has found more than
// max_grid_points of them. The bound also keeps the indices searched exact doubles.
constexpr double max_search_reach = max_grid_points + 2;
// Grid indices of at most this magnitude (2^52, less what the searches may add) are whole
// doubles with k + 1/2 exact, and a bisection between two of them moves; beyond it the grid
// points are no longer distinct doubles.
constexpr double max_median_index = 4503599627370496.0 - 4 * max_search_reach;

[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

// The rounded law: its listed grid points as a step function, and beyond them the grid points
// whose interval ((k - 1/2) H, (k + 1/2) H] meets G's support, atoms of probability below the
// tail the listing cuts (round:0.1:normal:0,1 at 9.5).
class RoundedModel final : public DistributionModel {
public:
    RoundedModel(const Distribution& steps, const RecordingGrid& grid, double per_unit, bool unit_fraction,
                 double first, double last, std::pair<double, double> support, std::string name)
        : DistributionModel(steps.jumps(), std::move(name)),
          steps_(steps),
          grid_(grid),
          H_(grid.step),
          per_unit_(per_unit),
          unit_fraction_(unit_fraction),
          first_(first),
          last_(last),
          support_(support) {}
    double cdf(double x) const override { return steps_.cdf(x); }
    double left_limit(double x) const override { return steps_.left_limit(x); }
    double upper_tail(double x) const override { return steps_.upper_tail(x); }
    double upper_tail_from(double x) const override { return steps_.upper_tail_from(x); }
    double nearest_unlisted_atom(double x) const override {
        const double k = std::round(unit_fraction_ ? x * per_unit_ : x / H_);
        const bool unlisted = (k < first_ || k > last_) && std::fabs(k) <= 4503599627370496.0 &&
                              grid_.cell_upper(k) > support_.first && grid_.cell_lower(k) < support_.second;
        return unlisted ? grid_point(k) : std::numeric_limits<double>::quiet_NaN();
    }
    double grid_point(double k) const { return detail::grid_point(k, H_); }

private:
    Distribution steps_;
    RecordingGrid grid_;
    double H_, per_unit_;
    bool unit_fraction_;
    double first_, last_;
    std::pair<double, double> support_;
};

[[noreturn]] void too_many_grid_points() {
    invalid("distribution round: more than 10^5 grid points hold probability; choose a larger step H");
}

// The smallest multiple k of H (as k) whose cell's upper end has G above the level
// (G((k + 1/2) H) > level for rounding to the nearest), searched from k0 (the median's grid
// point) outward by doubling and then bisection; G is non-decreasing. A search that reaches
// farther than max_search_reach from k0 is refused before it goes on.
double first_grid_index_above(const Distribution& G, const RecordingGrid& grid, double level, double k0) {
    const auto at = [&](double k) { return G.cdf(grid.cell_upper(k)); };
    double lo = k0, step = 1;
    while (at(lo) > level) {  // move down until G is at most the level
        if (k0 - lo > max_search_reach) too_many_grid_points();
        lo -= step;
        step *= 2;
    }
    double hi = lo + 1;
    step = 1;
    while (!(at(hi) > level)) {
        if (hi - k0 > max_search_reach) too_many_grid_points();
        hi += step;
        step *= 2;
    }
    while (hi - lo > 1) {
        const double mid = std::floor((lo + hi) / 2);
        (at(mid) > level ? hi : lo) = mid;
    }
    return hi;
}
}  // namespace

Distribution rounded_distribution(const std::string& spec) {
    const std::string rest = spec.substr(6);  // after "round:"
    const std::size_t colon = rest.find(':');
    if (colon == std::string::npos) invalid("distribution round:H:FAMILY:PARAMETERS needs a step H and a family");
    const RecordingGrid grid = parse_recording_grid(rest.substr(0, colon), "distribution round");
    const double H = grid.step;
    const Distribution G = Distribution::parse(rest.substr(colon + 1));
    if (!G.is_continuous()) invalid("distribution round: the family must be continuous");
    // Start the search at the grid point nearest to G's median, found by bisection on x down
    // to a step H (or to adjacent doubles, when H is finer than they are there).
    double lo = -1, hi = 1;
    while (G.cdf(lo) > 0.5 && lo > -1e300) lo *= 2;
    while (G.cdf(hi) < 0.5 && hi < 1e300) hi *= 2;
    for (;;) {
        const double mid = lo + (hi - lo) / 2;
        if (!(hi - lo > H && lo < mid && mid < hi)) break;
        (G.cdf(mid) < 0.5 ? lo : hi) = mid;
    }
    const double k0 = std::round(lo / H);
    if (!(std::fabs(k0) <= max_median_index)) {
        // The indices would not be exact. The grid may also be too fine for G's spread: so it
        // is when G holds probability max_search_reach steps below or above the median (the
        // points one double beyond, so that rounding cannot bring them closer).
        const double below = std::nextafter(lo - max_search_reach * H, -HUGE_VAL);
        const double above = std::nextafter(hi + max_search_reach * H, HUGE_VAL);
        if (G.cdf(below) > negligible_tail || !(G.cdf(above) > std::nextafter(1.0, 0.0))) too_many_grid_points();
        invalid(
            "distribution round: the family's median lies more than 2^52 steps H from 0, where the grid points "
            "are not distinct doubles; choose a larger step H");
    }
    const double first = first_grid_index_above(G, grid, negligible_tail, k0);
    // Above, G's values round to 1 where its upper tail falls below half an ulp of 1; the grid
    // ends at the first point whose interval reaches that.
    const double last = first_grid_index_above(G, grid, std::nextafter(1.0, 0.0), k0);
    if (!(last - first + 1 <= max_grid_points)) too_many_grid_points();
    // The model finds the k of a value x as x * m for a step 1/m, the inverse of grid_point.
    const double per_unit = std::round(1 / H);
    const bool unit_fraction = per_unit >= 1 && std::fabs(1 / H - per_unit) <= 1e-9 * per_unit;
    std::vector<double> atoms, values, tails;
    double below = 0;
    for (double k = first; k <= last; ++k) {
        // Every grid point from first to last holds probability (the families' supports have
        // no gaps); where it is below the spacing of the doubles near G, F does not rise and the
        // point stays an atom all the same (Distribution::step_function). The maximum guards
        // against G's rounding.
        const double value = k == last ? 1.0 : std::max(below, G.cdf(grid.cell_upper(k)));
        atoms.push_back(grid_point(k, H));
        values.push_back(value);
        // G's upper tail, so that a value near 1 keeps its own digits.
        tails.push_back(k == last ? 0.0 : G.upper_tail(grid.cell_upper(k)));
        below = value;
    }
    return DistributionAccess::wrap(std::make_shared<RoundedModel>(step_function_with_tails(atoms, values, tails), grid,
                                                                   per_unit, unit_fraction, first, last,
                                                                   DistributionAccess::support(G), spec));
}

}  // namespace bandcore::detail
