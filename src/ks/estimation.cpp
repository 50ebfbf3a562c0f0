/*
 * Estimates a family's parameters from a sample and tests the fit by a parametric bootstrap of the
 * Kolmogorov-Smirnov statistic. The family text is parsed once by family_of; fit then turns a
 * sample into parameters, a spec and a Distribution, for the observed sample and for each
 * replicate alike. bootstrap_ks_test draws replicates from the fitted parameters, refits each one,
 * and counts how often its statistic reaches the observed one. The workers share the fit read-only
 * and write only to their own slots, which are read after the joins.
 */
#include <bandcore/errors.hpp>
#include <bandcore/estimation.hpp>
#include <bandcore/ks.hpp>
#include <bandcore/text_conversions.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "numerics/cancel_poll.hpp"

namespace bandcore {
namespace {
[[noreturn]] void invalid(const std::string& message) { throw input_error(message); }

// A D* within this relative distance of D_n counts as reaching it: the statistic of a discrete
// F takes few values, and the same value computed from other counts may differ in the last bit.
constexpr double statistic_tie_tolerance = 1e-12;

// 17 significant digits tell any two doubles apart, so the value survives the way through the spec
// text; with sign and exponent they take at most 24 characters.
std::string spec_number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

bool is_whole(double x) { return std::floor(x) == x; }

double mean_of(const std::vector<double>& sample) {
    double total = 0;
    for (double x : sample) total += x;
    return total / static_cast<double>(sample.size());
}

// The family's name and, for binomial:N, its number of trials.
struct Family {
    std::string name;
    double trials = 0;
};

Family family_of(const std::string& text) {
    Family family;
    const std::size_t colon = text.find(':');
    family.name = text.substr(0, colon);
    if (family.name == "binomial") {
        if (colon == std::string::npos) invalid("family binomial needs its number of trials: binomial:N");
        const std::string n = text.substr(colon + 1);
        // The tests run left to right, so `trials` is looked at only once the text has parsed as a
        // number.
        if (parse_double(n, family.trials) != NumberError::none || !is_whole(family.trials) || family.trials < 1 ||
            family.trials > 1e7) {
            invalid("family binomial:N needs a whole number of trials N from 1 to 10^7");
        }
    } else if (colon != std::string::npos) {
        invalid("family " + family.name + " takes no fixed parameters");
    }
    const auto& known = fittable_families();
    // The list holds "binomial:N" and not "binomial", so the bare name would not be found in it.
    if (family.name != "binomial" && std::find(known.begin(), known.end(), family.name) == known.end()) {
        std::string names;
        for (const std::string& name : known) names += (names.empty() ? "" : ", ") + name;
        invalid("cannot estimate the parameters of '" + text + "' (families: " + names + ")");
    }
    return family;
}

// Returns the maximum likelihood estimates, in the order in which the family's spec takes its
// parameters. The values must be finite; fit sees to that first. The size check comes before the
// mean, which divides by the size.
std::vector<double> fitted_parameters(const Family& family, const std::vector<double>& sample) {
    if (sample.size() < 2) invalid("estimating parameters needs at least two values");
    const double mean = mean_of(sample);
    const auto [low, high] = std::minmax_element(sample.begin(), sample.end());
    const auto all_whole = [&] { return std::all_of(sample.begin(), sample.end(), is_whole); };
    const std::string& name = family.name;
    if (name == "normal") {
        double squares = 0;
        for (double x : sample) squares += (x - mean) * (x - mean);
        // Divides by n, not n - 1, as maximum likelihood does: for the sample 1, 3 the mean is 2,
        // the squares add up to 2 and sigma is sqrt(2 / 2) = 1.
        const double sigma = std::sqrt(squares / static_cast<double>(sample.size()));
        if (!(sigma > 0)) invalid("normal: all values are equal, sigma would be 0");
        return {mean, sigma};
    }
    if (name == "exponential") {
        if (*low < 0) invalid("exponential: the sample has negative values");
        if (!(mean > 0)) invalid("exponential: the mean is 0");
        return {1 / mean};
    }
    if (name == "poisson") {
        if (*low < 0 || !all_whole()) invalid("poisson: the values must be whole numbers >= 0");
        if (!(mean > 0)) invalid("poisson: the mean is 0");
        return {mean};
    }
    if (name == "uniform") {
        if (!(*low < *high)) invalid("uniform: all values are equal");
        return {*low, *high};
    }
    if (name == "discrete-uniform") {
        if (!all_whole()) invalid("discrete-uniform: the values must be whole numbers");
        return {*low, *high};
    }
    if (name == "binomial") {
        if (*low < 0 || *high > family.trials || !all_whole()) {
            invalid("binomial: the values must be whole numbers from 0 to " + spec_number(family.trials));
        }
        // The trials are passed through unchanged and only p is estimated: N = 10 and a mean of 4
        // give {10, 0.4}.
        return {family.trials, mean / family.trials};
    }
    invalid("cannot estimate the parameters of '" + name + "'");
}

FittedDistribution fit(const Family& family, const std::string& text, const std::vector<double>& sample) {
    require_finite_sample(sample);
    const std::vector<double> parameters = fitted_parameters(family, sample);
    std::string spec = family.name + ":";
    // Building the distribution from the spec puts estimated parameters through the same checks as
    // typed ones. Binomial with {10, 0.4} becomes "binomial:10,0.40000000000000002".
    for (std::size_t i = 0; i < parameters.size(); ++i) spec += (i ? "," : "") + spec_number(parameters[i]);
    return {text, parameters, spec, Distribution::parse(spec)};
}

// n values from the family with the given parameters.
std::vector<double> draw(const Family& family, const std::vector<double>& p, std::size_t n, std::mt19937_64& rng) {
    // The distribution object is made afresh in each call, so no value it may hold back from one
    // replicate can reach the next.
    std::vector<double> values(n);
    const std::string& name = family.name;
    if (name == "normal") {
        std::normal_distribution<double> d(p[0], p[1]);
        for (double& x : values) x = d(rng);
    } else if (name == "exponential") {
        std::exponential_distribution<double> d(p[0]);
        for (double& x : values) x = d(rng);
    } else if (name == "poisson") {
        std::poisson_distribution<long> d(p[0]);
        for (double& x : values) x = static_cast<double>(d(rng));
    } else if (name == "uniform") {
        std::uniform_real_distribution<double> d(p[0], p[1]);
        for (double& x : values) x = d(rng);
    } else if (name == "discrete-uniform") {
        std::uniform_int_distribution<long> d(static_cast<long>(p[0]), static_cast<long>(p[1]));
        for (double& x : values) x = static_cast<double>(d(rng));
    } else {  // binomial
        std::binomial_distribution<long> d(static_cast<long>(p[0]), p[1]);
        for (double& x : values) x = static_cast<double>(d(rng));
    }
    return values;
}
}  // namespace

const std::vector<std::string>& fittable_families() {
    static const std::vector<std::string> names = {"normal",  "exponential",      "poisson",
                                                   "uniform", "discrete-uniform", "binomial:N"};
    return names;
}

FittedDistribution fit_distribution(const std::string& family, const std::vector<double>& sample) {
    return fit(family_of(family), family, sample);
}

BootstrapKsTest bootstrap_ks_test(const std::vector<double>& sample, const std::string& family_text, int replicates,
                                  std::uint64_t seed, int workers) {
    if (replicates < 1 || replicates > 10000000) invalid("the number of bootstrap replicates must lie in 1 .. 10^7");
    const Family family = family_of(family_text);
    BootstrapKsTest result{fit(family, family_text, sample), 0, 1, 0, replicates, seed};
    result.statistic = ks_statistic(sample, result.fit.distribution).value;
    // Lowered slightly so that a tie counts as reached; the comparison in the workers is >=.
    const double threshold = result.statistic * (1 - statistic_tie_tolerance);

    // hardware_concurrency may return 0 when the number is unknown, hence the lower bound of 1.
    unsigned threads = workers > 0 ? static_cast<unsigned>(workers) : std::max(1u, std::thread::hardware_concurrency());
    // No more threads than replicates, so every worker has at least one. It also keeps b below 2 *
    // 10^7 in the loop below, within int's range.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(replicates));
    std::vector<long> reached(threads, 0);
    std::vector<std::string> errors(threads);
    // A replicate (a draw, a fit and a statistic) costs O(n log n): one atomic load each is nothing.
    const detail::CancelPoll poll;
    const auto work = [&](unsigned worker) {
        try {
            // Worker w takes the replicates w, w + threads, w + 2 * threads and so on: with 10
            // replicates and 4 threads, worker 1 does 1, 5 and 9.
            for (int b = static_cast<int>(worker); b < replicates; b += static_cast<int>(threads)) {
                poll();
                // The generator depends on the seed and on b alone, so the result is the same for
                // any number of threads. The seed goes in as two halves because seed_seq keeps
                // only 32 bits of each value.
                std::seed_seq seeds{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                                    static_cast<std::uint32_t>(b)};
                std::mt19937_64 rng(seeds);
                const std::vector<double> replicate = draw(family, result.fit.parameters, sample.size(), rng);
                double statistic = 1;  // a replicate the family cannot refit (all values equal) is extreme
                try {
                    // The replicate is refitted, not compared with the original fit: parameters
                    // estimated from the data pull F towards them, and the observed statistic had
                    // that advantage too.
                    statistic = ks_statistic(replicate, fit(family, family_text, replicate).distribution).value;
                } catch (const std::invalid_argument&) {}
                reached[worker] += statistic >= threshold;
            }
        } catch (const Cancelled&) {
            // Every worker stops at its next replicate; the call throws once all have.
        } catch (const std::exception& e) {
            // An exception that left a thread's function would end the program, so its text is
            // kept here and thrown by the caller after the joins.
            errors[worker] = e.what();
        }
    };
    std::vector<std::thread> pool;
    unsigned started = 1;
    for (; started < threads; ++started) {
        // The system may give fewer threads than asked (a limit on memory or on processes):
        // the shares of the workers that did not start are done here, after this one's.
        try {
            pool.emplace_back(work, started);
        } catch (const std::system_error&) {
            break;
        }
    }
    work(0);
    // `started` is the first worker without a thread. If 4 were wanted and the creation of worker
    // 2 failed, this runs the shares of 2 and 3.
    for (unsigned w = started; w < threads; ++w) work(w);
    for (std::thread& t : pool) t.join();
    // Comes after the joins, since destroying a std::thread that is still joinable ends the
    // program, and before the counts are used, since a cancelled run leaves them incomplete.
    poll();
    for (const std::string& error : errors) {
        if (!error.empty()) throw std::runtime_error("bootstrap: " + error);
    }
    long total = 0;
    for (long r : reached) total += r;
    const double B = replicates;
    // The observed sample counts as one of the B + 1, so the p-value is never 0: with B = 999 and
    // 49 replicates reaching the threshold it is 50 / 1000 = 0.05, and the standard error about
    // 0.0069.
    result.pvalue = (1 + static_cast<double>(total)) / (B + 1);
    result.standard_error = std::sqrt(result.pvalue * (1 - result.pvalue) / B);
    return result;
}

}  // namespace bandcore
