#ifndef BANDCORE_BANDCORE_H
#define BANDCORE_BANDCORE_H

/* The C interface of libbandcore, for C programs and for languages that call C (Julia's ccall,
 * WebAssembly, any foreign-function interface). Pure C99; every function converts its
 * arguments, calls the C++ library (<bandcore/bandcore.hpp>) and converts the result back, so
 * that names, defaults, checks and messages are the C++ library's own.
 *
 * Errors: every function that can fail returns a bandcore_status; BANDCORE_OK is 0. On any
 * other status the output arguments are left as they were and bandcore_last_error() gives the
 * library's one-line message. No exception crosses this interface.
 *
 * Names given as text are parsed by the library: a distribution as `bandprob --dist` takes it
 * ("poisson:3", "normal:0,1", "round:0.1:normal:0,1", ...), an alternative as "two-sided",
 * "less" or "greater" (any case, any start of one), a sup statistic as "hc", "bj", "rbj",
 * "renyi", "renyi-upper" or "ell", a quantile rule as "attained" or "infimum". NULL for an
 * optional name means the library's default (said at each function).
 *
 *     bandcore_ks_law* law = NULL;
 *     double p = 0;
 *     if (bandcore_ks_law_new(20, "poisson:3", NULL, &law) != BANDCORE_OK ||
 *         bandcore_ks_law_sf(law, 0.25, &p) != BANDCORE_OK)
 *         fprintf(stderr, "%s\n", bandcore_last_error());
 *     bandcore_ks_law_free(law);
 *
 * A C program links the C++ library and its runtime: `cc prog.c $(pkg-config --cflags --libs
 * bandcore)`. docs/c_api.md has more. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum bandcore_status {
    BANDCORE_OK = 0,
    BANDCORE_INPUT_ERROR = 1,   /* input the library cannot compute with (the message names it) */
    BANDCORE_CANCELLED = 2,     /* the token this thread watches was set (bandcore_watch) */
    BANDCORE_OUT_OF_MEMORY = 3, /* an allocation failed */
    BANDCORE_FAILURE = 4        /* anything else: a fault of the library, described by the message */
} bandcore_status;

/* The message of the last call on this thread that failed, "" after one that succeeded. The
 * text stays valid until the next call of this interface on the same thread. */
const char* bandcore_last_error(void);

/* The library's version, "MAJOR.MINOR.PATCH". */
const char* bandcore_version(void);

/* ---- Crossing probabilities of boundary steps (<bandcore/boundary_crossing.hpp>) ----------
 * g_steps[i] = inf{t : g(t) > i}: from there on the count must be at least i + 1;
 * h_steps[i] = sup{t : h(t) < i + 1}: up to there the count may be at most i.
 * Both lists non-decreasing in [0, 1]; h_count = 0 means no upper boundary. The low parts,
 * where given (else NULL), hold the rest of each step beyond its double, as
 * bandcore::BoundarySteps does. A list pointer may be NULL when its count is 0. */
typedef struct bandcore_steps {
    const double* g_steps;
    size_t g_count;
    const double* h_steps;
    size_t h_count;
    const double* g_low; /* NULL, or g_count low parts */
    const double* h_low; /* NULL, or h_count low parts */
} bandcore_steps;

typedef struct bandcore_band_probability {
    double noncrossing;   /* P(g < count < h on [0, 1]) */
    double crossing;      /* 1 - noncrossing, as a sum of positive terms */
    int boundaries_cross; /* nonzero: the boundaries leave no path at all */
    int underflow;        /* nonzero: one of the two is below 2.2250738585072014e-308, given as 0 */
} bandcore_band_probability;

/* For the empirical distribution function of n uniform samples. */
bandcore_status bandcore_ecdf_band_probability(int n, const bandcore_steps* steps, bandcore_band_probability* out);
/* Only one of the two, each certified for its own size. */
bandcore_status bandcore_ecdf_band_noncrossing(int n, const bandcore_steps* steps, double* out);
bandcore_status bandcore_ecdf_band_crossing(int n, const bandcore_steps* steps, double* out);

/* For a homogeneous Poisson process of the given intensity on [0, 1], the steps as above
 * (h_count = 0: no point at all). by_count is NULL or has room for h_count + 1 entries: entry
 * k is P(stay between and N(1) = k). */
bandcore_status bandcore_poisson_band_probability(double intensity, const double* g_steps, size_t g_count,
                                                  const double* h_steps, size_t h_count, bandcore_band_probability* out,
                                                  double* by_count);

/* ---- Laws of the statistics (<bandcore/ks_distribution.hpp>, <bandcore/sup_statistics.hpp>) --
 * sf(x) = P(T >= x), the p-value of an observed x, and cdf(x) = P(T < x); a NaN argument gives
 * NaN. A law is made once (its distribution parsed once) and asked many times; it may be asked
 * from several threads at once. */
typedef struct bandcore_ks_law bandcore_ks_law;
typedef struct bandcore_sup_law bandcore_sup_law;

typedef struct bandcore_probabilities {
    double sf;
    double cdf;
    int underflow; /* nonzero: one of the two is below the smallest normal double, given as 0 */
} bandcore_probabilities;

/* The law of D_n (D_n+ for "greater", D_n- for "less") for n samples from F. distribution NULL:
 * a continuous F; alternative NULL: two-sided. */
bandcore_status bandcore_ks_law_new(int n, const char* distribution, const char* alternative, bandcore_ks_law** out);
void bandcore_ks_law_free(bandcore_ks_law* law); /* NULL is allowed */

bandcore_status bandcore_ks_law_sf(const bandcore_ks_law* law, double d, double* out);
bandcore_status bandcore_ks_law_cdf(const bandcore_ks_law* law, double d, double* out);
bandcore_status bandcore_ks_law_sf_cdf(const bandcore_ks_law* law, double d, bandcore_probabilities* out);
bandcore_status bandcore_ks_law_log_sf(const bandcore_ks_law* law, double d, double* out);
/* The p-quantile and the inverse of sf; rule NULL: "attained" (for a discrete F, the smallest
 * value the statistic takes with P(D_n >= v) <= q). */
bandcore_status bandcore_ks_law_quantile(const bandcore_ks_law* law, double p, const char* rule, double* out);
bandcore_status bandcore_ks_law_isf(const bandcore_ks_law* law, double q, const char* rule, double* out);
/* sf and cdf of count arguments into out (count entries), on `workers` threads (0 or negative:
 * every CPU); each entry as the single call gives it. */
bandcore_status bandcore_ks_law_sf_array(const bandcore_ks_law* law, const double* d, size_t count, int workers,
                                         double* out);
bandcore_status bandcore_ks_law_cdf_array(const bandcore_ks_law* law, const double* d, size_t count, int workers,
                                          double* out);

/* The law of a sup statistic by its name for n samples from F. range: NULL with range_count 0
 * for the statistic's default range for n, else its two ends a <= F <= b (the library refuses
 * any other count). alternative NULL: two-sided; distribution NULL: a continuous F. */
bandcore_status bandcore_sup_law_new(int n, const char* statistic, const char* alternative, const double* range,
                                     size_t range_count, const char* distribution, bandcore_sup_law** out);
void bandcore_sup_law_free(bandcore_sup_law* law); /* NULL is allowed */

bandcore_status bandcore_sup_law_sf(const bandcore_sup_law* law, double t, double* out);
bandcore_status bandcore_sup_law_cdf(const bandcore_sup_law* law, double t, double* out);
bandcore_status bandcore_sup_law_sf_cdf(const bandcore_sup_law* law, double t, bandcore_probabilities* out);
/* The critical value: the smallest t with P(T >= t) <= q (0 < q < 1); rule NULL: "attained".
 * +infinity where no value is that rare. */
bandcore_status bandcore_sup_law_isf(const bandcore_sup_law* law, double q, const char* rule, double* out);

/* ---- Tests ---------------------------------------------------------------------------------
 * One result for every test. A test fills every field of *out (its earlier contents are
 * overwritten, not freed); bandcore_test_result_clear frees the warnings and may be called on
 * a zeroed result too. */
typedef struct bandcore_test_result {
    const char* alternative; /* "two-sided", "less" or "greater" (static text) */
    int64_t m;               /* the two-sample test: the size of x; 0 for the one-sample tests */
    int64_t n;               /* the sample's size (the two-sample test: of y) */
    double statistic;        /* D_n, D_n+, D_n-, the sup statistic's value, or the two-sample D */
    double location;         /* the sample value where it is attained */
    int sign;                /* +1 where the (first) ECDF lies above there, -1 where below */
    double pvalue;           /* P(statistic >= observed) under the null hypothesis */
    int underflow;           /* nonzero: the p-value is below the smallest normal double, given as 0 */
    double level;            /* sup tests: the value of F there; NaN for the others */
    double range_lower;      /* sup tests: the range a <= F <= b used; NaN for the others */
    double range_upper;
    size_t warning_count;
    char** warnings; /* warning_count one-line sentences (NULL when there are none) */
} bandcore_test_result;

void bandcore_test_result_clear(bandcore_test_result* result);

/* The exact one-sample Kolmogorov-Smirnov test of size values against F (continuous, discrete
 * or mixed). alternative NULL: two-sided. */
bandcore_status bandcore_ks_test(const double* sample, size_t size, const char* distribution, const char* alternative,
                                 bandcore_test_result* out);

/* The exact test by a sup statistic's name, with its range as in bandcore_sup_law_new. */
bandcore_status bandcore_sup_test(const double* sample, size_t size, const char* distribution, const char* statistic,
                                  const char* alternative, const double* range, size_t range_count,
                                  bandcore_test_result* out);

/* The exact two-sample Kolmogorov-Smirnov test of x (m values) against y (n values), ties
 * included. alternative NULL: two-sided. */
bandcore_status bandcore_ks_2samp(const double* x, size_t m, const double* y, size_t n, const char* alternative,
                                  bandcore_test_result* out);

/* The exact two-sample test by the statistic's name in the library's registry of two-sample
 * statistics ("ks", "ell", ...: bandprob kstest2 --statistic lists them). alternative NULL:
 * two-sided. */
bandcore_status bandcore_two_sample_test(const double* x, size_t m, const double* y, size_t n, const char* statistic,
                                         const char* alternative, bandcore_test_result* out);

/* ---- Threads and cancellation (<bandcore/workers.hpp>, <bandcore/cancel.hpp>) ------------- */

/* The threads one probability call may use for its own sums (0 or negative: every CPU); the
 * result is the same to the last bit whatever the number. */
void bandcore_set_single_call_workers(int workers);
int bandcore_single_call_workers(void);

/* A flag that stops the calls watching it: once set (from any thread, or a signal handler),
 * they return BANDCORE_CANCELLED at their next check, with everything freed. */
typedef struct bandcore_cancel_token bandcore_cancel_token;
bandcore_status bandcore_cancel_token_new(bandcore_cancel_token** out);
void bandcore_cancel_token_free(bandcore_cancel_token* token); /* NULL is allowed */
void bandcore_cancel_token_cancel(bandcore_cancel_token* token);
/* From now on the calls on this thread watch token (NULL: none), which must outlive the
 * watching; a later call replaces the token watched. */
void bandcore_watch(const bandcore_cancel_token* token);

#ifdef __cplusplus
}
#endif

#endif
