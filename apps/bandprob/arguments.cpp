/*
 * Splits the words after a command's name into named options and positional words, then turns
 * their text into numbers, distributions and statistics when a command asks for them.
 * parse_arguments comes first and checks names, repeats and whether a value is present, but not
 * what the value says. That is left to the converters, which work on the stored text and supply
 * the default when an option is absent. The checks written here report bad input by throwing
 * input_error with a one-line message that quotes the offending text.
 */
#include "arguments.hpp"

#include <bandcore/band_statistic.hpp>
#include <bandcore/errors.hpp>
#include <bandcore/statistic_registry.hpp>
#include <bandcore/text_conversions.hpp>

namespace bandprob {
using bandcore::input_error;

// With `known` holding alpha (true) and json (false), the words "s.txt --alpha=0.05 --json" give
// the positional word s.txt and the options alpha = "0.05" and json = "".
Arguments parse_arguments(const std::vector<std::string>& words, const std::string& command,
                          const std::map<std::string, bool>& known) {
    Arguments arguments;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // rfind from position 0 can match at the start alone, so this is a prefix test. A lone
        // "--", a "-" for standard input and a negative number such as "-1" all stay positional.
        if (word.rfind("--", 0) != 0 || word.size() == 2) {
            arguments.positional.push_back(word);
            continue;
        }
        std::string name = word.substr(2), value;
        const std::size_t equals = name.find('=');
        // Cut at the first '=', so the value may hold more of them. Whether a value was given is
        // read from `equals` below, not from the value's text: "--name=" counts as giving an empty
        // one.
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const auto it = known.find(name);
        if (it == known.end())
            throw input_error("unknown option '--" + name + "' (see 'bandprob " + command + " --help')");
        if (it->second && equals == std::string::npos) {
            if (i + 1 >= words.size()) throw input_error("option '--" + name + "' needs a value");
            // The next word is taken whatever it looks like, even one starting with "--", and
            // stepping i here keeps the loop from reading it again as a word of its own.
            value = words[++i];
        }
        if (!it->second && equals != std::string::npos) throw input_error("option '--" + name + "' takes no value");
        // A second --dist (or any option) kept only the last: which one was meant is not ours to guess.
        if (!arguments.options.emplace(name, value).second)
            throw input_error("option '--" + name + "' is given twice (give it once)");
    }
    return arguments;
}

void expect_positional(const Arguments& arguments, std::size_t count, const char* usage) {
    if (arguments.positional.size() != count) throw input_error(std::string("expected ") + usage + " (see --help)");
}

int parse_count(const std::string& text, const std::string& what) {
    long value = 0;
    // The largest size the library takes for any F (max_ks_n for the others, which it refuses
    // in its own words).
    if (bandcore::parse_long(text, value) != bandcore::NumberError::none || value < 0 ||
        value > bandcore::max_discrete_ks_n) {
        throw input_error(what + " '" + text + "' is not a whole number from 0 to 2 x 10^9");
    }
    // The range was checked on the long, before narrowing: the bound the message states, 2 x 10^9,
    // still fits a 32-bit int.
    return static_cast<int>(value);
}

double parse_real(const std::string& text, const std::string& what) {
    double value = 0;
    const bandcore::NumberError error = bandcore::parse_double(text, value);
    // Tested ahead of the general error, whose "not a finite number" would mislead for a text such
    // as 1e-400.
    if (error == bandcore::NumberError::underflow)
        throw input_error(what + " '" + text + "' " + bandcore::describe(error));
    if (error != bandcore::NumberError::none || value < 0) {
        throw input_error(what + " '" + text + "' is not a finite number >= 0");
    }
    return value;
}

// As parse_real, but without the sign check.
double parse_number(const std::string& text, const std::string& what) {
    double value = 0;
    const bandcore::NumberError error = bandcore::parse_double(text, value);
    if (error == bandcore::NumberError::underflow)
        throw input_error(what + " '" + text + "' " + bandcore::describe(error));
    if (error != bandcore::NumberError::none) throw input_error(what + " '" + text + "' is not a finite number");
    return value;
}

double parse_level(const std::string& text) {
    double value = 0;
    // The negated form refuses a NaN as well, since both comparisons are false for it. Both ends
    // are excluded: 0 and 1 are errors.
    if (bandcore::parse_double(text, value) != bandcore::NumberError::none || !(value > 0 && value < 1)) {
        throw input_error("ALPHA '" + text + "' is not a number in (0, 1)");
    }
    return value;
}

long count_option(const Arguments& arguments, const std::string& name, long fallback, long largest) {
    // The fallback is returned unchecked, so a caller may pass a value outside 0 to `largest` to
    // recognise an absent option.
    if (!arguments.has(name)) return fallback;
    const std::string& text = arguments.option(name);
    long value = 0;
    if (bandcore::parse_long(text, value) != bandcore::NumberError::none || value < 0 || value > largest) {
        throw input_error("--" + name + " '" + text + "' is not a whole number from 0 to " + std::to_string(largest));
    }
    return value;
}

int workers_option(const Arguments& arguments) {
    if (!arguments.has("workers")) return 0;
    const std::string& text = arguments.option("workers");
    long value = 0;
    // The bounds keep the cast to int in range. They are symmetric, so the result can also be
    // negated without overflow.
    if (bandcore::parse_long(text, value) != bandcore::NumberError::none || value < -2147483647L ||
        value > 2147483647L) {
        throw input_error("--workers '" + text + "' is not a whole number (0 or negative: every CPU)");
    }
    return static_cast<int>(value);
}

bandcore::Distribution distribution_option(const Arguments& arguments) {
    // Under any continuous F the KS statistic has the same null law, so the uniform serves for all
    // of them.
    return bandcore::Distribution::parse(arguments.has("dist") ? arguments.option("dist") : "uniform:0,1");
}

// The reference points into `arguments`, which must outlive it.
const std::string& required_distribution_text(const Arguments& arguments, const std::string& option,
                                              const std::string& command) {
    if (!arguments.has(option)) {
        throw input_error(command + " needs --" + option + " DISTRIBUTION (see 'bandprob ks --help')");
    }
    return arguments.option(option);
}

bandcore::Distribution required_distribution(const Arguments& arguments, const std::string& option,
                                             const std::string& command) {
    return bandcore::Distribution::parse(required_distribution_text(arguments, option, command));
}

bandcore::Alternative alternative_option(const Arguments& arguments) {
    if (!arguments.has("alternative")) return bandcore::Alternative::two_sided;
    return bandcore::parse_alternative(arguments.option("alternative"));
}

std::string statistic_name(bandcore::Alternative alternative) { return bandcore::KsBandStatistic(alternative).name(); }

std::optional<bandcore::SupBandStatistic> sup_statistic_option(const Arguments& arguments) {
    const std::string name = arguments.has("statistic") ? arguments.option("statistic") : "ks";
    if (name == "ks") {
        // With ks a range would have no effect, so it is refused instead of being silently
        // dropped.
        if (arguments.has("range"))
            throw input_error("--range goes with --statistic " + bandcore::sup_statistic_names());
        return std::nullopt;
    }
    const bandcore::SupStatistic statistic = bandcore::parse_sup_statistic(name);
    std::optional<bandcore::SupRange> range;
    if (arguments.has("range")) {
        const std::string& text = arguments.option("range");
        const std::size_t comma = text.find(',');
        bandcore::SupRange given;
        // The comma test must come first: npos + 1 wraps to 0, and a single number would otherwise
        // be read as both ends. "0.1,0.9" gives lower 0.1 and upper 0.9; the order of the ends is
        // not compared here.
        if (comma == std::string::npos ||
            bandcore::parse_double(text.substr(0, comma), given.lower) != bandcore::NumberError::none ||
            bandcore::parse_double(text.substr(comma + 1), given.upper) != bandcore::NumberError::none) {
            throw input_error("--range '" + text + "' is not two numbers A,B");
        }
        range = given;
    }
    // Without --range the optional goes on empty. The alternative is built into the statistic, so
    // callers need not pass it again.
    return bandcore::SupBandStatistic(statistic, alternative_option(arguments), range);
}

// One map for the whole run, built at the first call. Its begin() and end() may therefore come
// from separate calls, as critical_command takes them.
const std::map<std::string, bool>& statistic_options() {
    static const std::map<std::string, bool> options = {{"statistic", true}, {"range", true}};
    return options;
}

}  // namespace bandprob
