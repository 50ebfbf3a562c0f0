#ifndef BANDCORE_KS_DISTRIBUTION_MODEL_HPP
#define BANDCORE_KS_DISTRIBUTION_MODEL_HPP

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
    const std::vector<Jump>& jumps() const { return jumps_; }
    const std::string& name() const { return name_; }
    void rename(std::string name) { name_ = std::move(name); }

private:
    std::vector<Jump> jumps_;
    std::string name_;
};

// Wraps a model into the public value type.
struct DistributionAccess {
    static Distribution wrap(std::shared_ptr<const DistributionModel> model) { return Distribution(std::move(model)); }
    // A copy of a freshly built distribution (its model not shared yet) under another name.
    static Distribution rename(const Distribution& F, std::string name) {
        std::const_pointer_cast<DistributionModel>(F.model_)->rename(std::move(name));
        return F;
    }
};

// The models the parser builds besides the continuous families.
Distribution integer_distribution(long first, const std::vector<double>& cumulative, std::string name);

}  // namespace bandcore::detail

#endif
