#ifndef BANDCORE_KS_DISTRIBUTION_MODEL_HPP
#define BANDCORE_KS_DISTRIBUTION_MODEL_HPP

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <bandcore/distribution.hpp>

namespace bandcore::detail {

// What a Distribution holds: F, its left limits and its jumps. The models live in
// distribution.cpp; they are immutable once built.
class DistributionModel {
public:
    using Jump = Distribution::Jump;

    DistributionModel(std::vector<Jump> jumps, std::string name) : jumps_(std::move(jumps)), name_(std::move(name)) {}
    virtual ~DistributionModel() = default;
    DistributionModel(const DistributionModel&) = delete;
    DistributionModel& operator=(const DistributionModel&) = delete;

    virtual double cdf(double x) const = 0;
    virtual double left_limit(double x) const = 0;
    // The atom beyond the listed jumps nearest to x, or NaN where there is none: a whole number
    // of a family's support, or a point of a rounded family's grid, whose probability lies below
    // the tail the listing cuts (poisson:33 at 100).
    virtual double nearest_unlisted_atom(double /*x*/) const { return std::numeric_limits<double>::quiet_NaN(); }
    // Where the law lives: F is 0 below the first and 1 above the second (a continuous
    // family's, from Boost.Math; the whole line when the model does not say).
    virtual std::pair<double, double> support() const {
        return {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    }
    // 1 - F(x) and 1 - F(x-); a model that knows its upper tail gives it with full relative
    // precision.
    virtual double upper_tail(double x) const { return 1 - cdf(x); }
    virtual double upper_tail_from(double x) const { return 1 - left_limit(x); }
    const std::vector<Jump>& jumps() const { return jumps_; }
    const std::string& name() const { return name_; }

private:
    std::vector<Jump> jumps_;
    std::string name_;
};

// Wraps a model into the public value type.
struct DistributionAccess {
    static Distribution wrap(std::shared_ptr<const DistributionModel> model) { return Distribution(std::move(model)); }
    static void rename(Distribution& F, std::string name) { F.name_ = std::move(name); }
    static void add_note(Distribution& F, std::string note) { F.notes_.push_back(std::move(note)); }
    static double nearest_unlisted_atom(const Distribution& F, double x) { return F.model_->nearest_unlisted_atom(x); }
    static bool is_unlisted_atom(const Distribution& F, double x) { return F.model_->nearest_unlisted_atom(x) == x; }
    static std::pair<double, double> support(const Distribution& F) { return F.model_->support(); }
};

// Distribution::discrete with the subject of its messages: `what` ("discrete distribution",
// "distribution file 'x.txt'") and the name of the probabilities in the message on their sum.
Distribution discrete_distribution(const std::vector<double>& atoms, const std::vector<double>& probabilities,
                                   const std::string& what, const std::string& probabilities_named);

// The models the parser builds besides the continuous families: F on the whole numbers from
// `first` on, cumulative[k] = F(first + k), with upper_tails[k] = P(X > first + k) where the
// family gives it (empty: 1 - F). The whole numbers lowest .. highest beyond the listed first ..
// first + size - 1 are the family's atoms below the tail cut (Distribution::on_whole_numbers);
// by default there are none.
Distribution integer_distribution(long first, const std::vector<double>& cumulative, std::string name);
Distribution integer_distribution(long first, const std::vector<double>& cumulative,
                                  const std::vector<double>& upper_tails, std::string name);
Distribution integer_distribution(long first, const std::vector<double>& cumulative,
                                  const std::vector<double>& upper_tails, std::string name, long lowest, long highest);

// Distribution::step_function with the upper tails 1 - F at the atoms, upper_tails[i] =
// P(X > atoms[i]), where they are known beyond 1 - F (empty: 1 - F).
Distribution step_function_with_tails(const std::vector<double>& atoms, const std::vector<double>& cdf_values,
                                      const std::vector<double>& upper_tails);

// The recording grid of round:H or round:H,D: values are recorded at the multiples k H
// (grid_point), the one at k H for X in the cell ((k + u - 1) H, (k + u) H], u = 1 - D / H,
// which starts D below its recorded value. D = H / 2, the default, rounds to the nearest
// multiple; D = 0 records a cell's lower end (truncation: ages in completed years), D = H
// its upper end.
struct RecordingGrid {
    double step = 0;              // H
    double upper_fraction = 0.5;  // u, in [0, 1]
    std::string text;             // "H" or "H,D" as given
    double cell_upper(double k) const { return (k + upper_fraction) * step; }
    double cell_lower(double k) const { return (k + upper_fraction - 1) * step; }
    // The k whose cell holds x.
    double index_of(double x) const;
};

// "H" or "H,D" as a grid (H > 0, 0 <= D <= H); what names the caller in its errors
// ("distribution round", "family round").
RecordingGrid parse_recording_grid(const std::string& text, const std::string& what);

// "round:H:FAMILY:PARAMETERS" or "round:H,D:FAMILY:PARAMETERS": the distribution of a
// continuous variable recorded on the grid of step H (and offset D).
Distribution rounded_distribution(const std::string& spec);

// The grid point k H as rounded_distribution places it (k / m for a step H = 1/m).
double grid_point(double k, double H);

}  // namespace bandcore::detail

#endif
