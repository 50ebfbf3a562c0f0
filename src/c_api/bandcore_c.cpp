// The C interface (<bandcore/bandcore.h>): conversions only. Every call runs the public C++
// function inside `guarded`, which turns the library's exceptions into a status and this
// thread's last message; pointers and counts become vectors and strings, results plain structs.
// Nothing here decides a default, a name or a check of a value: those are the C++ library's.

#include <bandcore/bandcore.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <bandcore/bandcore.hpp>

// The opaque handles of the header: a C++ object each.
struct bandcore_ks_law {
    // Held by value, so the law lives exactly as long as the handle: the `_new` call allocates
    // both at once and the `_free` call destroys both.
    bandcore::KsDistribution law;
};
struct bandcore_sup_law {
    bandcore::SupDistribution law;
};
struct bandcore_cancel_token {
    // Also held by value, so the token's address stays fixed for the life of the handle.
    // bandcore_watch passes that address to the scope it opens.
    bandcore::CancelToken token;
};

namespace {

// One string per thread, so a failure on one thread never overwrites the message another is about
// to read. `failed` and `guarded` both write it, and bandcore_last_error hands out a pointer into
// it.
thread_local std::string last_error_message;
// The scope of the token this thread watches through bandcore_watch.
thread_local std::optional<bandcore::CancelScope> watched_scope;

// Stores the message and hands the status back, so each handler in `guarded` is a single return.
// The text is copied here because what() belongs to the exception, which is gone once the handler
// ends.
bandcore_status failed(bandcore_status status, const char* message) noexcept {
    try {
        // This assignment may allocate and so may throw, which would end the program in a noexcept
        // function. The handler falls back to clear(), which needs no memory: the caller still
        // gets the right status, only with an empty message.
        last_error_message = message;
    } catch (...) {  // no room even for the message
        last_error_message.clear();
    }
    return status;
}

// Runs the body and maps whatever it throws to a status. It is noexcept because a C caller cannot
// unwind a C++ exception. The body returns nothing; it delivers results by writing through the
// caller's pointers.
template <class Body>
bandcore_status guarded(const Body& body) noexcept {
    // The first matching handler wins, so the order matters: std::invalid_argument and
    // std::bad_alloc derive from std::exception, and placing that handler first would turn both
    // into BANDCORE_FAILURE.
    try {
        body();
        // Success empties the message, so text left by an earlier failure on this thread is not
        // mistaken for one from this call.
        last_error_message.clear();
        return BANDCORE_OK;
    } catch (const std::invalid_argument& error) {  // bandcore::input_error among them
        return failed(BANDCORE_INPUT_ERROR, error.what());
    } catch (const bandcore::Cancelled& error) {
        return failed(BANDCORE_CANCELLED, error.what());
    } catch (const std::bad_alloc&) {
        return failed(BANDCORE_OUT_OF_MEMORY, "out of memory");
    } catch (const std::exception& error) {
        return failed(BANDCORE_FAILURE, error.what());
    } catch (...) {
        return failed(BANDCORE_FAILURE, "unknown failure");
    }
}

// The C side's own faults: a pointer that cannot be read or written.
template <class T>
T& required(T* pointer, const char* what) {
    // Thrown as an input_error, this reaches the caller as BANDCORE_INPUT_ERROR. `what` begins the
    // message, so passing "the output" gives "the output is NULL".
    if (pointer == nullptr) throw bandcore::input_error(std::string(what) + " is NULL");
    return *pointer;
}

// Copies a C array into a vector. The count is looked at before the pointer, so NULL with a count
// of 0 is a valid empty list, while NULL with a count of 3 fails with "g_steps is NULL but its
// count is 3".
std::vector<double> to_vector(const double* values, std::size_t count, const char* what) {
    if (count == 0) return {};
    if (values == nullptr) {
        throw bandcore::input_error(std::string(what) + " is NULL but its count is " + std::to_string(count));
    }
    return std::vector<double>(values, values + count);
}

// For text that has no default: NULL is an error here, whereas alternative_or_default, ks_law and
// sup_law read NULL as a request for the library's default. An empty string passes through to the
// library's parser.
std::string required_text(const char* text, const char* what) {
    if (text == nullptr) throw bandcore::input_error(std::string(what) + " is NULL");
    return text;
}

// NULL is two-sided, the default of every signature of the library.
bandcore::Alternative alternative_or_default(const char* text) {
    // Only NULL is handled here; text of any other kind, including an empty string, goes to
    // parse_alternative, which decides what is acceptable.
    return text == nullptr ? bandcore::Alternative::two_sided : bandcore::parse_alternative(text);
}

// NULL is the library's default F of a law (its constructor's default argument).
bandcore::KsDistribution ks_law(int n, const char* distribution, const char* alternative) {
    const bandcore::Alternative side = alternative_or_default(alternative);
    // The side comes after the distribution in the constructor, so the default distribution cannot
    // simply be left out. A throwaway law built from n alone supplies it, which keeps the default
    // defined in the library and not repeated here.
    if (distribution == nullptr) return bandcore::KsDistribution(n, bandcore::KsDistribution(n).distribution(), side);
    return bandcore::KsDistribution(n, bandcore::Distribution::parse(distribution), side);
}

// Here the distribution is the last constructor argument, so the default is obtained by omitting
// it, with no throwaway law as in ks_law.
bandcore::SupDistribution sup_law(int n, const bandcore::SupBandStatistic& statistic, const char* distribution) {
    if (distribution == nullptr) return bandcore::SupDistribution(n, statistic);
    return bandcore::SupDistribution(n, statistic, bandcore::Distribution::parse(distribution));
}

// The count alone selects the default: with 0 the pointer is ignored, even if it is not NULL. Any
// other count is passed on as it is, and sup_range_of judges whether that many values make a
// range.
std::optional<bandcore::SupRange> range_or_default(const double* range, std::size_t range_count) {
    if (range_count == 0) return std::nullopt;
    return bandcore::sup_range_of(to_vector(range, range_count, "the range"));
}

// Builds the library's steps from the C struct. NULL g_steps or h_steps is accepted only with a
// count of 0, as to_vector requires.
bandcore::BoundarySteps to_boundary_steps(const bandcore_steps& steps) {
    bandcore::BoundarySteps band{to_vector(steps.g_steps, steps.g_count, "g_steps"),
                                 to_vector(steps.h_steps, steps.h_count, "h_steps")};
    // The low parts have no count of their own: g_low must hold g_count values and h_low must hold
    // h_count. Each is optional by itself, and NULL leaves that member as the library initialises
    // it.
    if (steps.g_low != nullptr) band.g_low = to_vector(steps.g_low, steps.g_count, "g_low");
    if (steps.h_low != nullptr) band.h_low = to_vector(steps.h_low, steps.h_count, "h_low");
    return band;
}

bandcore_probabilities to_c(const bandcore::KsProbabilities& p) { return {p.sf, p.cdf, p.underflow ? 1 : 0}; }

// Takes the four fields loose instead of a result object, so the ECDF and the Poisson calls, whose
// C++ results have different types, can share it.
bandcore_band_probability to_c(double noncrossing, double crossing, bool boundaries_cross, bool underflow) {
    return {noncrossing, crossing, boundaries_cross ? 1 : 0, underflow ? 1 : 0};
}

// Frees the first `count` strings and then the array that held them. With NULL and 0 it does
// nothing, since the loop is skipped and free accepts NULL; a result without warnings relies on
// this.
void free_lines(char** lines, std::size_t count) noexcept {
    for (std::size_t i = 0; i < count; ++i) std::free(lines[i]);
    std::free(lines);
}

// The result with its warnings as malloc'ed C strings, which bandcore_test_result_clear frees;
// the fields a test does not have are NaN. The last step of a call: nothing throws after it.
bandcore_test_result test_result(bandcore::Alternative alternative, std::int64_t m, std::int64_t n, double statistic,
                                 double location, int sign, double pvalue, bool underflow,
                                 const std::vector<std::string>& warnings) {
    const double none = std::nan("");
    // The values are matched to the C struct by position, so this list must follow the field order
    // in the header. The three NaN entries are the level and the range bounds, which
    // bandcore_sup_test fills in afterwards.
    bandcore_test_result result{bandcore::to_string(alternative),
                                m,
                                n,
                                statistic,
                                location,
                                sign,
                                pvalue,
                                underflow ? 1 : 0,
                                none,
                                none,
                                none,
                                0,
                                nullptr};
    if (warnings.empty()) return result;
    result.warnings = static_cast<char**>(std::calloc(warnings.size(), sizeof(char*)));
    if (result.warnings == nullptr) throw std::bad_alloc();
    for (const std::string& warning : warnings) {
        char* line = static_cast<char*>(std::malloc(warning.size() + 1));
        if (line == nullptr) {
            // warning_count grows only once a string is stored, so it is always the number of
            // strings to release. If the second of three allocations fails, the count is 1: one
            // string and the array are freed before the throw.
            free_lines(result.warnings, result.warning_count);
            throw std::bad_alloc();
        }
        // Copies size() + 1 bytes so the terminating zero comes along, matching the size allocated
        // above.
        std::memcpy(line, warning.c_str(), warning.size() + 1);
        result.warnings[result.warning_count++] = line;
    }
    return result;
}

}  // namespace

extern "C" {

// Never NULL: after a success the text is empty. The pointer refers to this thread's own string,
// so it holds only until the next guarded call on the same thread; a caller that needs the text
// longer must copy it.
const char* bandcore_last_error(void) { return last_error_message.c_str(); }

const char* bandcore_version(void) { return BANDCORE_VERSION; }

bandcore_status bandcore_ecdf_band_probability(int n, const bandcore_steps* steps, bandcore_band_probability* out) {
    return guarded([&] {
        // Binding the output first makes a NULL output fail before any computation. The write
        // comes last, so a failed call leaves the caller's struct as it was.
        bandcore_band_probability& result = required(out, "the output");
        const bandcore::BandProbability p =
            bandcore::ecdf_band_probability(n, to_boundary_steps(required(steps, "the steps")));
        result = to_c(p.noncrossing, p.crossing, p.boundaries_cross, p.underflow);
    });
}

// Gives the bare probability. The flags for crossing boundaries and for underflow are available
// only from bandcore_ecdf_band_probability.
bandcore_status bandcore_ecdf_band_noncrossing(int n, const bandcore_steps* steps, double* out) {
    return guarded([&] {
        double& result = required(out, "the output");
        result = bandcore::ecdf_band_noncrossing(n, to_boundary_steps(required(steps, "the steps")));
    });
}

bandcore_status bandcore_ecdf_band_crossing(int n, const bandcore_steps* steps, double* out) {
    return guarded([&] {
        double& result = required(out, "the output");
        result = bandcore::ecdf_band_crossing(n, to_boundary_steps(required(steps, "the steps")));
    });
}

bandcore_status bandcore_poisson_band_probability(double intensity, const double* g_steps, size_t g_count,
                                                  const double* h_steps, size_t h_count, bandcore_band_probability* out,
                                                  double* by_count) {
    return guarded([&] {
        bandcore_band_probability& result = required(out, "the output");
        const bandcore::PoissonBandProbability p = bandcore::poisson_band_probability(
            intensity, to_vector(g_steps, g_count, "g_steps"), to_vector(h_steps, h_count, "h_steps"));
        // by_count is optional. When given, it must have room for h_count + 1 values, because the
        // two steps below together write exactly that many.
        if (by_count != nullptr) {
            // The counts the library lists; none beyond them is reached (boundaries that cross).
            const std::size_t listed = std::min(p.by_count.size(), h_count + 1);
            // With h_count = 3 and two values listed, entries 0 and 1 are copied and entries 2 and
            // 3 set to zero. The minimum keeps the copy inside the caller's array.
            std::copy_n(p.by_count.begin(), listed, by_count);
            std::fill(by_count + listed, by_count + h_count + 1, 0.0);
        }
        result = to_c(p.noncrossing, p.crossing, p.boundaries_cross, p.underflow);
    });
}

bandcore_status bandcore_ks_law_new(int n, const char* distribution, const char* alternative, bandcore_ks_law** out) {
    return guarded([&] {
        bandcore_ks_law*& result = required(out, "the output");
        // If building the law throws, the language releases the new memory and *out is not
        // assigned. On success the caller owns the handle and returns it through
        // bandcore_ks_law_free, where NULL is harmless.
        result = new bandcore_ks_law{ks_law(n, distribution, alternative)};
    });
}

void bandcore_ks_law_free(bandcore_ks_law* law) { delete law; }

bandcore_status bandcore_ks_law_sf(const bandcore_ks_law* law, double d, double* out) {
    // The unqualified sf is found through the namespace of its argument, bandcore; the same holds
    // for cdf, sf_cdf, log_sf, quantile and isf in the calls below.
    return guarded([&] { required(out, "the output") = sf(required(law, "the law").law, d); });
}

bandcore_status bandcore_ks_law_cdf(const bandcore_ks_law* law, double d, double* out) {
    return guarded([&] { required(out, "the output") = cdf(required(law, "the law").law, d); });
}

bandcore_status bandcore_ks_law_sf_cdf(const bandcore_ks_law* law, double d, bandcore_probabilities* out) {
    return guarded([&] { required(out, "the output") = to_c(sf_cdf(required(law, "the law").law, d)); });
}

bandcore_status bandcore_ks_law_log_sf(const bandcore_ks_law* law, double d, double* out) {
    return guarded([&] { required(out, "the output") = log_sf(required(law, "the law").law, d); });
}

bandcore_status bandcore_ks_law_quantile(const bandcore_ks_law* law, double p, const char* rule, double* out) {
    return guarded([&] {
        double& result = required(out, "the output");
        const bandcore::KsDistribution& ks = required(law, "the law").law;
        // With no rule the shorter overload is called, so the default rule stays the library's own
        // choice and is not named here.
        result = rule == nullptr ? quantile(ks, p) : quantile(ks, p, bandcore::parse_quantile_rule(rule));
    });
}

bandcore_status bandcore_ks_law_isf(const bandcore_ks_law* law, double q, const char* rule, double* out) {
    return guarded([&] {
        double& result = required(out, "the output");
        const bandcore::KsDistribution& ks = required(law, "the law").law;
        result = rule == nullptr ? isf(ks, q) : isf(ks, q, bandcore::parse_quantile_rule(rule));
    });
}

bandcore_status bandcore_ks_law_sf_array(const bandcore_ks_law* law, const double* d, size_t count, int workers,
                                         double* out) {
    return guarded([&] {
        // All values are computed into a separate vector before the first one is written, so a
        // failure or a cancellation part way leaves `out` untouched, and `out` may even be the
        // same array as `d`.
        const std::vector<double> values = sf(required(law, "the law").law, to_vector(d, count, "d"), workers);
        // An empty request may pass NULL for `out`, but the law is still required.
        if (count > 0) std::copy(values.begin(), values.end(), &required(out, "the output"));
    });
}

bandcore_status bandcore_ks_law_cdf_array(const bandcore_ks_law* law, const double* d, size_t count, int workers,
                                          double* out) {
    return guarded([&] {
        const std::vector<double> values = cdf(required(law, "the law").law, to_vector(d, count, "d"), workers);
        if (count > 0) std::copy(values.begin(), values.end(), &required(out, "the output"));
    });
}

bandcore_status bandcore_sup_law_new(int n, const char* statistic, const char* alternative, const double* range,
                                     size_t range_count, const char* distribution, bandcore_sup_law** out) {
    return guarded([&] {
        bandcore_sup_law*& result = required(out, "the output");
        // The statistic's name is mandatory, while the alternative and the range may be defaulted.
        // C++ does not fix the order in which these arguments are evaluated, so with several bad
        // ones the message may concern any of them.
        const bandcore::SupBandStatistic band(
            bandcore::parse_sup_statistic(required_text(statistic, "the statistic's name")),
            alternative_or_default(alternative), range_or_default(range, range_count));
        result = new bandcore_sup_law{sup_law(n, band, distribution)};
    });
}

void bandcore_sup_law_free(bandcore_sup_law* law) { delete law; }

bandcore_status bandcore_sup_law_sf(const bandcore_sup_law* law, double t, double* out) {
    return guarded([&] { required(out, "the output") = sf(required(law, "the law").law, t); });
}

bandcore_status bandcore_sup_law_cdf(const bandcore_sup_law* law, double t, double* out) {
    return guarded([&] { required(out, "the output") = cdf(required(law, "the law").law, t); });
}

bandcore_status bandcore_sup_law_sf_cdf(const bandcore_sup_law* law, double t, bandcore_probabilities* out) {
    return guarded([&] { required(out, "the output") = to_c(sf_cdf(required(law, "the law").law, t)); });
}

bandcore_status bandcore_sup_law_isf(const bandcore_sup_law* law, double q, const char* rule, double* out) {
    return guarded([&] {
        double& result = required(out, "the output");
        const bandcore::SupDistribution& sup = required(law, "the law").law;
        result = rule == nullptr ? isf(sup, q) : isf(sup, q, bandcore::parse_quantile_rule(rule));
    });
}

void bandcore_test_result_clear(bandcore_test_result* result) {
    if (result == nullptr) return;
    // The strings must go before the struct is reset, since the reset drops the only pointer to
    // them. Afterwards the pointer is NULL and the count 0, so clearing twice is harmless. The
    // struct must have been filled by a test or zeroed beforehand.
    free_lines(result->warnings, result->warning_count);
    *result = bandcore_test_result{};
}

bandcore_status bandcore_ks_test(const double* sample, size_t size, const char* distribution, const char* alternative,
                                 bandcore_test_result* out) {
    return guarded([&] {
        bandcore_test_result& result = required(out, "the output");
        const std::vector<double> values = to_vector(sample, size, "the sample");
        const bandcore::Distribution F = bandcore::Distribution::parse(required_text(distribution, "the distribution"));
        const bandcore::KsTestResult r = bandcore::ks_test(values, F, alternative_or_default(alternative));
        // The 0 stands in the place of m, as there is only one sample. The assignment replaces the
        // whole struct without freeing warnings it already held, so a reused struct has to be
        // cleared first.
        result = test_result(r.alternative, 0, r.n, r.statistic, r.location, r.sign, r.pvalue, r.underflow, r.warnings);
    });
}

bandcore_status bandcore_sup_test(const double* sample, size_t size, const char* distribution, const char* statistic,
                                  const char* alternative, const double* range, size_t range_count,
                                  bandcore_test_result* out) {
    return guarded([&] {
        bandcore_test_result& result = required(out, "the output");
        const std::vector<double> values = to_vector(sample, size, "the sample");
        const bandcore::Distribution F = bandcore::Distribution::parse(required_text(distribution, "the distribution"));
        const bandcore::SupTestResult r = bandcore::sup_test(
            values, F, bandcore::parse_sup_statistic(required_text(statistic, "the statistic's name")),
            alternative_or_default(alternative), range_or_default(range, range_count));
        // The result is completed in a local and then assigned in one go. From here on it owns the
        // warning strings, so only plain copies that cannot throw may follow; a throw would lose
        // them.
        bandcore_test_result filled =
            test_result(r.alternative, 0, r.n, r.statistic, r.location, r.sign, r.pvalue, r.underflow, r.warnings);
        filled.level = r.level;
        filled.range_lower = r.range.lower;
        filled.range_upper = r.range.upper;
        result = filled;
    });
}

bandcore_status bandcore_ks_2samp(const double* x, size_t m, const double* y, size_t n, const char* alternative,
                                  bandcore_test_result* out) {
    return guarded([&] {
        bandcore_test_result& result = required(out, "the output");
        // Both samples are copied before the test runs, and an empty one is passed on as an empty
        // vector for the library to judge.
        const std::vector<double> first = to_vector(x, m, "x"), second = to_vector(y, n, "y");
        const bandcore::Ks2SampResult r = bandcore::ks_2samp(first, second, alternative_or_default(alternative));
        result =
            test_result(r.alternative, r.m, r.n, r.statistic, r.location, r.sign, r.pvalue, r.underflow, r.warnings);
    });
}

bandcore_status bandcore_two_sample_test(const double* x, size_t m, const double* y, size_t n, const char* statistic,
                                         const char* alternative, bandcore_test_result* out) {
    return guarded([&] {
        bandcore_test_result& result = required(out, "the output");
        const std::vector<double> first = to_vector(x, m, "x"), second = to_vector(y, n, "y");
        const bandcore::Ks2SampResult r = bandcore::two_sample_test(
            first, second, required_text(statistic, "the statistic's name"), alternative_or_default(alternative));
        result =
            test_result(r.alternative, r.m, r.n, r.statistic, r.location, r.sign, r.pvalue, r.underflow, r.warnings);
    });
}

void bandcore_set_single_call_workers(int workers) { bandcore::set_single_call_workers(workers); }

int bandcore_single_call_workers(void) { return bandcore::single_call_workers(); }

bandcore_status bandcore_cancel_token_new(bandcore_cancel_token** out) {
    return guarded([&] { required(out, "the output") = new bandcore_cancel_token; });
}

void bandcore_cancel_token_free(bandcore_cancel_token* token) { delete token; }

// Acts on the token itself, not on the calling thread's watch, so it can be called from a
// different thread than the one doing the computation. NULL is ignored.
void bandcore_cancel_token_cancel(bandcore_cancel_token* token) {
    if (token != nullptr) token->token.cancel();
}

void bandcore_watch(const bandcore_cancel_token* token) {
    // Ends the current watch before starting another, and is what makes NULL mean "stop watching".
    // The scope is thread-local, so this must be called on the thread that will make the calls to
    // be cancelled.
    watched_scope.reset();
    if (token != nullptr) watched_scope.emplace(&token->token);
}

}  // extern "C"
