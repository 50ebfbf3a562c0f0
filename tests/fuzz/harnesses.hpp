#ifndef BANDCORE_TESTS_FUZZ_HARNESSES_HPP
#define BANDCORE_TESTS_FUZZ_HARNESSES_HPP

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// The project's fuzz harnesses, as plain functions: the libFuzzer entry points call them, and
// so does the corpus test of the ordinary suite. Each feeds one input to a reader or a command
// path, accepts the documented input errors and checks the results' invariants; a broken
// invariant is an InvariantViolation (the fuzz entry point turns it into an abort).
namespace bandcore_fuzz {

struct InvariantViolation : std::logic_error {
    using std::logic_error::logic_error;
};

inline void check(bool condition, const std::string& what) {
    if (!condition) throw InvariantViolation(what);
}

inline void check_probability(double p, const std::string& what) {
    check(p >= 0 && p <= 1, what + " = " + std::to_string(p) + " is not in [0, 1]");
}

// The input as a boundary-functions file: read, verified, and for a few steps the two-sided
// probabilities for the sample sizes the file admits (at most a few).
void boundary_file(const std::uint8_t* data, std::size_t size);

// The first byte chooses the parser: a sample file, a distribution file or a --dist spec; the
// rest is its text. A distribution that parses is checked as a distribution function, and a
// small discrete one is written out as atom lines and as jump lines, which must give the same F
// and the same KS probabilities.
void parsers(const std::uint8_t* data, std::size_t size);

// "N D [SPEC]" as bandprob ks reads it, on the library: N up to 60.
void ks_command(const std::uint8_t* data, std::size_t size);

// A family's spec with hostile numbers: the first byte chooses the family and whether it is
// rounded to a grid (round:H:FAMILY:..., or round:H,D:... with an offset), the rest encodes H
// (and D) and the parameters (whole numbers, powers of ten, raw doubles). The spec must be
// refused with a message or give a distribution function, soon; a small one is then checked
// with its KS probabilities.
void distribution_spec(const std::uint8_t* data, std::size_t size);

// Two samples with ties and hostile values (the first bytes choose the side and the sizes, up
// to 64 each): the test against the statistic computed directly, its mirror (greater(x, y) is
// less(y, x)), its counted form and, for a few labellings, their enumeration; the law's tails
// as probabilities that complement each other, fall with the threshold, order the two-sided
// tail between each side's and their sum, equal exact counts of the labellings for m n <= 200;
// its critical value; fuzzed blocks of ties accepted exactly when valid.
void two_sample(const std::uint8_t* data, std::size_t size);

// A sup statistic, side, range (default or fuzzed), F (a family or fuzzed atoms) and a sample:
// the law's tails as probabilities that complement each other and fall with the threshold,
// the test's p-value as the law's tail at its statistic, the power for G = F as the tail, and
// for n <= 6 and at most six atoms the law against the enumeration of every sample.
void sup_statistics(const std::uint8_t* data, std::size_t size);

}  // namespace bandcore_fuzz

#endif
