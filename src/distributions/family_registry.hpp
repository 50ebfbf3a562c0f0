#ifndef BANDCORE_KS_FAMILY_REGISTRY_HPP
#define BANDCORE_KS_FAMILY_REGISTRY_HPP

// The registry behind bandcore::families(): for each family its description, the checks of
// its parameters, the factory of its F, and, for the families the bootstrap knows, the
// maximum-likelihood fit and the draw. A new family is one entry in family_registry.cpp.

#include <random>
#include <string>
#include <vector>

#include <bandcore/distribution.hpp>
#include <bandcore/families.hpp>

namespace bandcore::detail {

using Parameters = std::vector<double>;

// One condition on a family's parameters; the first that fails is reported as
// "distribution USAGE needs NEEDS".
struct ParameterCheck {
    bool (*holds)(const Parameters& p);
    const char* needs;
};

struct FamilyEntry {
    Family family;
    std::vector<ParameterCheck> checks;
    // F for parameters that passed the checks, named `name`.
    Distribution (*make)(const Parameters& p, const std::string& name);
    // The maximum-likelihood parameters of a (finite, non-empty) sample, the first
    // family.fixed_parameters of them given in `fixed` (already checked); throws input_error
    // for a sample the family cannot have. nullptr: the family is not fittable.
    Parameters (*fit)(const std::vector<double>& sample, const Parameters& fixed);
    // n values drawn with parameters p (a fittable family only).
    std::vector<double> (*draw)(const Parameters& p, std::size_t n, std::mt19937_64& rng);
};

const std::vector<FamilyEntry>& family_entries();

// The entry of that name, or nullptr.
const FamilyEntry* find_family_entry(const std::string& name);
// ... or by its scipy name ("norm"), as the fits take a family.
const FamilyEntry* find_family_entry_or_scipy_name(const std::string& name);

// The comma-separated parameters of a family, as numbers ("normal:0, 1" as people write it),
// `count` of them; messages name the family.
Parameters parse_family_parameters(const std::string& family, const std::string& text, std::size_t count);

// Throws input_error with the first failing check's message.
void check_family_parameters(const FamilyEntry& entry, const Parameters& p);

// "normal:4.6000000000000005,0.4": the spec of a family with parameters that Distribution::parse
// reads back to the same doubles.
std::string family_spec(const std::string& family, const Parameters& p);

}  // namespace bandcore::detail

#endif
