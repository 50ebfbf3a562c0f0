// Distribution::parse and Distribution::from_file: the text forms of a hypothesised F.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

#include <bandcore/distribution.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/families.hpp>
#include <bandcore/sample_file.hpp>
#include <bandcore/text_conversions.hpp>

#include "distributions/distribution_model.hpp"
#include "distributions/family_registry.hpp"
#include "io/file_reason.hpp"
#include "io/input_text.hpp"

namespace bandcore {
namespace {
using Jump = Distribution::Jump;

// Turns a text spec or a distribution file into a Distribution. parse picks the route by prefix: a
// rounding grid, the empirical law of a sample file, a distribution file, or else a named family,
// whose parameters are read and checked before its factory runs. from_file gathers the lines as
// entries, sorts them by x, and hands them on either as atoms with probabilities or as jumps and
// points of F. Input that breaks a rule ends in an input_error thrown through invalid.
[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

// The empirical distribution of a reference sample: a jump of k/m at each distinct value
// that appears k times among the m values.
Distribution empirical(const std::string& path, const std::string& spec) {
    std::vector<double> sample = read_sample_file(path);
    std::sort(sample.begin(), sample.end());
    std::vector<double> atoms, values, tails;
    const double m = static_cast<double>(sample.size());
    for (std::size_t i = 0; i < sample.size(); ++i) {
        // The sort puts equal values side by side, so only the last of a run gets past this line,
        // and i + 1 then counts the values <= sample[i]. The sample 2, 5, 5, 9 gives the atoms 2,
        // 5, 9 with F = 1/4, 3/4, 1 and tails 3/4, 1/4, 0.
        if (i + 1 < sample.size() && sample[i + 1] == sample[i]) continue;
        atoms.push_back(sample[i]);
        values.push_back(static_cast<double>(i + 1) / m);
        // Counted from the values above rather than taken as 1 - F, so the tail is rounded once
        // and is exactly 0 at the largest value.
        tails.push_back(static_cast<double>(sample.size() - i - 1) / m);
    }
    values.back() = 1;
    // Same model as Distribution::step_function, under the spec's name.
    Distribution F = detail::step_function_with_tails(atoms, values, tails);
    detail::DistributionAccess::rename(F, spec);
    return F;
}

Distribution parse_named(const std::string& spec) {
    const std::size_t colon = spec.find(':');
    const std::string name = spec.substr(0, colon);
    // Without the test for npos, colon + 1 would wrap to 0 and the family's name would be read as
    // its parameters.
    const std::string parameters = colon == std::string::npos ? "" : spec.substr(colon + 1);
    const detail::FamilyEntry* entry = detail::find_family_entry(name);
    if (entry == nullptr) {
        std::string names;
        for (const Family& family : families()) names += family.name + ", ";
        invalid("unknown distribution '" + name + "' (expected " + names + "empirical:PATH or file:PATH)");
    }
    const detail::Parameters p = detail::parse_family_parameters(name, parameters, entry->family.parameters.size());
    // Must come before make: the factories convert parameters to whole-number types and index
    // tables with them, relying on the ranges tested here.
    detail::check_family_parameters(*entry, p);
    return entry->make(p, spec);
}
}  // namespace

Distribution Distribution::parse(const std::string& spec) {
    // rfind with position 0 can match only at the start, so this is a prefix test that does not
    // search the rest of the spec.
    if (spec.rfind("round:", 0) == 0) return detail::rounded_distribution(spec);
    if (spec.rfind("empirical:", 0) == 0) return empirical(spec.substr(10), spec);
    Distribution F = spec.rfind("file:", 0) == 0 ? from_file(spec.substr(5)) : parse_named(spec);
    // Gives a distribution read from a file the whole spec as its name; a named family was already
    // built under it.
    detail::DistributionAccess::rename(F, spec);
    return F;
}

Distribution Distribution::from_file(const std::string& path) {
    errno = 0;
    std::ifstream in(path);
    const std::string reason = detail::unreadable_reason(path, in.is_open());
    if (!reason.empty()) invalid("cannot read distribution file '" + path + "': " + reason);
    struct Entry {
        // For a jump, left = F(x-) and right = F(x); a point has left == right. The line number
        // travels with the entry because sorting loses the file's order.
        double x, left, right;
        int line;
    };
    std::vector<Entry> entries;  // jump and point lines: F's values
    std::vector<Entry> atoms;    // atom lines: x and the probability (in `right`)
    std::string text;
    int line = 0;
    // Reads `line` by reference. After the reading loop, the checks first set `line` to that of
    // the entry they look at, so the message points into the file and not at its end.
    const auto fail = [&](const std::string& why) -> void {
        invalid("distribution file '" + path + "', line " + std::to_string(line) + ": " + why);
    };
    while (std::getline(in, text)) {
        ++line;
        if (line == 1) detail::drop_byte_order_mark(text);
        if (line > 1000000) fail("more than a million lines");
        const std::size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::string kind;
        if (!(words >> kind)) continue;
        std::vector<double> numbers;
        std::string word;
        while (words >> word) {
            double v = 0;
            const NumberError error = parse_double(word, v);
            if (error == NumberError::underflow) fail("'" + detail::escaped(word) + "' " + describe(error));
            if (error != NumberError::none) fail("'" + detail::escaped(word) + "' is not a finite number");
            numbers.push_back(v);
        }
        if (kind == "atom") {
            if (numbers.size() != 2) fail("expected: atom X P");
            if (!(numbers[1] > 0 && numbers[1] <= 1)) fail("the probability of an atom must lie in (0, 1]");
            atoms.push_back({numbers[0], 0, numbers[1], line});
        } else if (kind == "jump") {
            if (numbers.size() != 3) fail("expected: jump X F(X-) F(X)");
            // The strict F(X-) < F(X) matters further down, where right > left is what tells a
            // jump from a point.
            if (!(0 <= numbers[1] && numbers[1] < numbers[2] && numbers[2] <= 1)) fail("need 0 <= F(X-) < F(X) <= 1");
            entries.push_back({numbers[0], numbers[1], numbers[2], line});
        } else if (kind == "point") {
            if (numbers.size() != 2) fail("expected: point X F");
            if (!(0 <= numbers[1] && numbers[1] <= 1)) fail("need 0 <= F <= 1");
            entries.push_back({numbers[0], numbers[1], numbers[1], line});
        } else {
            fail("unknown entry '" + detail::escaped(kind) + "' (expected atom, jump or point)");
        }
        // Atoms carry probabilities and the other entries carry values of F, so the two cannot be
        // merged. Testing after each line names the first one that mixes them.
        if (!atoms.empty() && !entries.empty()) fail("atom lines cannot be mixed with jump and point lines");
    }
    // getline stops at a read error just as at the end of the file; without this test a partly
    // read file would pass for a complete one.
    if (in.bad()) invalid("cannot read distribution file '" + path + "': " + std::strerror(errno));
    if (entries.empty() && atoms.empty()) invalid("distribution file '" + path + "' has no entries");
    const auto by_x = [](const Entry& a, const Entry& b) { return a.x < b.x; };
    if (!atoms.empty()) {
        // Atoms may come in any order: each probability belongs to its x.
        std::stable_sort(atoms.begin(), atoms.end(), by_x);
        std::vector<double> xs, probabilities;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            line = atoms[i].line;
            // Sorting made equal x neighbours, and its stability keeps them in file order, so the
            // message names the later of the two lines.
            if (i > 0 && atoms[i].x == atoms[i - 1].x) fail("a second entry at the same X");
            xs.push_back(atoms[i].x);
            probabilities.push_back(atoms[i].right);
        }
        return detail::discrete_distribution(xs, probabilities, "distribution file '" + path + "'",
                                             "the atoms' probabilities");
    }
    std::stable_sort(entries.begin(), entries.end(), by_x);
    std::vector<Jump> jumps;
    std::vector<std::pair<double, double>> points;
    double previous = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        line = e.line;
        if (i > 0 && e.x == entries[i - 1].x) fail("a second entry at the same X");
        // Compares F just before this x with F at the previous entry. After "jump 1 0 0.5", "point
        // 2 0.4" fails, while "point 2 0.5" passes as a flat stretch.
        if (i > 0 && e.left < previous) fail("F decreases here (the entries, taken in the order of X, must not)");
        previous = e.right;
        if (e.right > e.left) {
            jumps.push_back({e.x, e.left, e.right});
        } else {
            points.emplace_back(e.x, e.right);
        }
    }
    line = entries.front().line;
    // Exact, with no tolerance: "point 0 0" and "jump 0 0 0.3" may come first, "point 0 0.1" may
    // not. The same holds for 1 at the other end.
    if (entries.front().left != 0) fail("F must start at 0 (F(X-) = 0 at the first X)");
    line = entries.back().line;
    if (entries.back().right != 1) fail("F must end at 1 (F = 1 at the last X)");
    return piecewise_linear(jumps, points);
}

}  // namespace bandcore
