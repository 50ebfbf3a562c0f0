/* The C interface from C: closed forms, the shared conformance table, the refusals with the
 * library's messages, cancellation, and the results' memory (the suite runs under
 * AddressSanitizer, whose leak check fails this program on any result or law not freed).
 * Exits with the number of failed checks. */

#include <bandcore/bandcore.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures = 0;

static void check(int ok, const char* what, int line) {
    if (ok) return;
    ++failures;
    fprintf(stderr, "test_c_api.c:%d: failed: %s (last error: '%s')\n", line, what, bandcore_last_error());
}
#define CHECK(condition) check((condition) != 0, #condition, __LINE__)
#define CHECK_OK(call) check((call) == BANDCORE_OK, #call, __LINE__)

/* |got - expected| <= tolerance |expected| (exactly equal for tolerance 0). */
static void check_close_at(double got, double expected, double tolerance, const char* what, int line) {
    if (fabs(got - expected) <= tolerance * fabs(expected)) return;
    ++failures;
    fprintf(stderr, "test_c_api.c:%d: %s: got %.17g, expected %.17g (relative tolerance %g)\n", line, what, got,
            expected, tolerance);
}
#define CHECK_CLOSE(got, expected, tolerance) check_close_at((got), (expected), (tolerance), #got, __LINE__)

/* An input error whose message contains `part`. */
static void check_refused_at(bandcore_status status, const char* part, const char* what, int line) {
    if (status == BANDCORE_INPUT_ERROR && strstr(bandcore_last_error(), part) != NULL) return;
    ++failures;
    fprintf(stderr, "test_c_api.c:%d: %s: status %d, message '%s', expected an input error with '%s'\n", line, what,
            (int)status, bandcore_last_error(), part);
}
#define CHECK_REFUSED(call, part) check_refused_at((call), (part), #call, __LINE__)

/* D_1 = max(U, 1 - U) for a continuous F: P(D_1 >= d) = 2 (1 - d) for d >= 1/2 and 1 below;
 * D_1+ = 1 - U and D_1- = U: P(D_1+- >= d) = 1 - d. Both tails, near d = 1/2 and d = 1. */
static void test_ks_law_of_one_sample(void) {
    static const struct {
        const char* alternative;
        double d;
    } cases[] = {{NULL, 0.3},       {NULL, 0.5 + 1e-9}, {"two-sided", 0.8}, {"t", 1 - 1e-10},
                 {"greater", 0.25}, {"greater", 0.999}, {"LESS", 0.6},      {"less", 1 - 1e-12}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const int one_sided = cases[i].alternative != NULL && cases[i].alternative[0] != 't';
        const double d = cases[i].d;
        const double tail = one_sided ? 1 - d : d <= 0.5 ? 1 : 2 * (1 - d);
        const double below = one_sided ? d : d <= 0.5 ? 0 : 2 * (d - 0.5); /* 1 - tail without cancellation */
        bandcore_ks_law* law = NULL;
        double sf = -1, cdf = -1, log_sf = 0;
        bandcore_probabilities both = {-1, -1, -1};
        CHECK_OK(bandcore_ks_law_new(1, NULL, cases[i].alternative, &law));
        CHECK_OK(bandcore_ks_law_sf(law, d, &sf));
        CHECK_OK(bandcore_ks_law_cdf(law, d, &cdf));
        CHECK_OK(bandcore_ks_law_sf_cdf(law, d, &both));
        CHECK_OK(bandcore_ks_law_log_sf(law, d, &log_sf));
        CHECK_CLOSE(sf, tail, 1e-13);
        CHECK_CLOSE(both.sf, tail, 1e-13);
        if (tail <= 0.5) {
            CHECK_CLOSE(log_sf, log(tail), 1e-13);
        } else { /* log near 0: the absolute error of the tail */
            CHECK(fabs(log_sf - log(tail)) <= 1e-15);
        }
        if (below > 0) {
            CHECK_CLOSE(cdf, below, 1e-6); /* near d = 1/2 the tail's complement keeps about 10 digits of d */
            CHECK_CLOSE(both.cdf, below, 1e-6);
        } else {
            CHECK(cdf == 0 && both.cdf == 0);
        }
        CHECK(both.underflow == 0);
        bandcore_ks_law_free(law);
    }
}

/* The quantiles of D_1: isf(q) = 1 - q / 2 (two-sided, q <= 1), quantile(p) = isf(1 - p). */
static void test_ks_quantiles_of_one_sample(void) {
    static const double q[] = {1e-9, 0.05, 0.5, 0.9};
    bandcore_ks_law* law = NULL;
    CHECK_OK(bandcore_ks_law_new(1, "normal:0,1", "two-sided", &law));
    for (size_t i = 0; i < sizeof q / sizeof q[0]; ++i) {
        double upper = 0, lower = 0, infimum = 0;
        CHECK_OK(bandcore_ks_law_isf(law, q[i], NULL, &upper));
        CHECK_OK(bandcore_ks_law_isf(law, q[i], "infimum", &infimum));
        CHECK_OK(bandcore_ks_law_quantile(law, 1 - q[i], "attained", &lower));
        CHECK_CLOSE(upper, 1 - q[i] / 2, 1e-14);
        CHECK_CLOSE(infimum, 1 - q[i] / 2, 1e-14);
        CHECK_CLOSE(lower, 1 - q[i] / 2, 1e-9);
    }
    bandcore_ks_law_free(law);
}

/* The array forms give every entry as the single call does, on any number of threads. */
static void test_ks_law_arrays(void) {
    static const double d[] = {0.05, 0.1, 0.2, 0.35, NAN, 0.6, 0.99};
    enum { count = sizeof d / sizeof d[0] };
    double sf[count], cdf[count];
    bandcore_ks_law* law = NULL;
    CHECK_OK(bandcore_ks_law_new(12, "poisson:3", NULL, &law));
    CHECK_OK(bandcore_ks_law_sf_array(law, d, count, 3, sf));
    CHECK_OK(bandcore_ks_law_cdf_array(law, d, count, 0, cdf));
    for (size_t i = 0; i < count; ++i) {
        double one_sf = 0, one_cdf = 0;
        CHECK_OK(bandcore_ks_law_sf(law, d[i], &one_sf));
        CHECK_OK(bandcore_ks_law_cdf(law, d[i], &one_cdf));
        if (isnan(d[i])) {
            CHECK(isnan(sf[i]) && isnan(cdf[i]) && isnan(one_sf)); /* NaN in, NaN out */
        } else {
            CHECK(sf[i] == one_sf && cdf[i] == one_cdf);
        }
    }
    CHECK_OK(bandcore_ks_law_sf_array(law, NULL, 0, 1, NULL)); /* no entries */
    bandcore_ks_law_free(law);
}

/* ---- The conformance table (tests/data/conformance.tsv) ----------------------------------- */

/* A row's fields, pointing into its line. */
typedef struct {
    const char *function, *distribution, *alternative, *argument, *source;
    int n;
    double expected, tolerance;
} row_t;

/* Splits one line of the table into its 8 tab-separated fields; 0 for a comment or a bad line. */
static int parse_row(char* line, row_t* row) {
    char* fields[8];
    int count = 0;
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] == '#' || line[0] == '\0') return 0;
    for (char* field = line; count < 8; ++count) {
        fields[count] = field;
        char* tab = strchr(field, '\t');
        if (tab == NULL) {
            ++count;
            break;
        }
        *tab = '\0';
        field = tab + 1;
    }
    if (count != 8) return 0;
    row->function = fields[0];
    row->n = atoi(fields[1]);
    row->distribution = fields[2];
    row->alternative = fields[3];
    row->argument = fields[4];
    row->expected = strtod(fields[5], NULL);
    row->tolerance = strtod(fields[6], NULL);
    row->source = fields[7];
    return 1;
}

/* The sample of a row; 0 when it holds a missing value, which the C interface takes as a
 * refused value (the table drops it by the bindings' missing-value policy). */
static int sample_of(const row_t* row, double* sample, size_t capacity, size_t* size) {
    const char* text = row->argument;
    char* end = NULL;
    *size = 0;
    for (double x = strtod(text, &end); end != text && *size < capacity; x = strtod(text, &end)) {
        if (isnan(x)) return 0;
        sample[(*size)++] = x;
        text = end;
    }
    return 1;
}

static int starts_with(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

/* Runs one row through the C interface: 1 when it ran, 0 when the interface has no such
 * function (fits, the ell band, the asymptotic law, F as code). */
static int run_row(const row_t* row) {
    double got = NAN, sample[256];
    size_t size = 0;
    if (starts_with(row->function, "kstest_") || starts_with(row->function, "suptest_")) {
        if (strcmp(row->function, "kstest_pvalue_as_function") == 0) return 0;
        if (!sample_of(row, sample, 256, &size)) return 0;
        bandcore_test_result result;
        memset(&result, 0, sizeof result);
        bandcore_status status;
        if (starts_with(row->function, "kstest_")) {
            status = bandcore_ks_test(sample, size, row->distribution, row->alternative, &result);
        } else {
            const char* statistic = strchr(row->function + strlen("suptest_"), '_') + 1;
            status = bandcore_sup_test(sample, size, row->distribution, statistic, row->alternative, NULL, 0, &result);
        }
        if (strcmp(row->function, "kstest_error") == 0) {
            /* The library's message, word for word. */
            if (status != BANDCORE_INPUT_ERROR || strcmp(bandcore_last_error(), row->source) != 0) {
                ++failures;
                fprintf(stderr, "conformance: %s against %s: status %d, message '%s', expected '%s'\n", row->argument,
                        row->distribution, (int)status, bandcore_last_error(), row->source);
            }
            return 1;
        }
        check(status == BANDCORE_OK, row->function, __LINE__);
        CHECK(result.n == row->n);
        got = strstr(row->function, "statistic") != NULL ? result.statistic : result.pvalue;
        bandcore_test_result_clear(&result);
    } else {
        static const char* const law_functions[] = {"sf", "cdf", "log_sf", "isf", "isf_infimum", "quantile"};
        size_t which = 0;
        while (which < 6 && strcmp(row->function, law_functions[which]) != 0) ++which;
        if (which == 6) return 0;
        const double x = strtod(row->argument, NULL);
        bandcore_ks_law* law = NULL;
        CHECK_OK(bandcore_ks_law_new(row->n, row->distribution, row->alternative, &law));
        switch (which) {
            case 0:
                CHECK_OK(bandcore_ks_law_sf(law, x, &got));
                break;
            case 1:
                CHECK_OK(bandcore_ks_law_cdf(law, x, &got));
                break;
            case 2:
                CHECK_OK(bandcore_ks_law_log_sf(law, x, &got));
                break;
            case 3:
                CHECK_OK(bandcore_ks_law_isf(law, x, NULL, &got));
                break;
            case 4:
                CHECK_OK(bandcore_ks_law_isf(law, x, "infimum", &got));
                break;
            default:
                CHECK_OK(bandcore_ks_law_quantile(law, x, NULL, &got));
                break;
        }
        bandcore_ks_law_free(law);
    }
    if (!(fabs(got - row->expected) <= row->tolerance * fabs(row->expected))) {
        ++failures;
        fprintf(stderr, "conformance: %s(%s) n = %d %s %s: got %.17g, expected %.17g (%s)\n", row->function,
                row->argument, row->n, row->distribution, row->alternative, got, row->expected, row->source);
    }
    return 1;
}

static void test_conformance_table(void) {
    FILE* table = fopen(BANDCORE_CONFORMANCE_TABLE, "r");
    CHECK(table != NULL);
    if (table == NULL) return;
    char line[4096];
    int header = 1, ran = 0;
    row_t row;
    while (fgets(line, sizeof line, table) != NULL) {
        if (!parse_row(line, &row)) continue;
        if (header) { /* the column names */
            header = 0;
            continue;
        }
        ran += run_row(&row);
    }
    fclose(table);
    CHECK(ran >= 100); /* the law's, the tests' and the refusals' rows: the reader skipped none of them */
}

/* ---- Crossing probabilities ---------------------------------------------------------------- */

/* One uniform in (0.25, 0.75]: 1/2. Two, U_(1) in (0.1, 0.6] and U_(2) in (0.7, 1]:
 * 2 (0.5)(0.3) = 0.3. One below 0.2 and above 0.5: no path. */
static void test_ecdf_band(void) {
    static const struct {
        int n;
        double g[2], h[2];
        size_t g_count, h_count;
        double noncrossing;
        int boundaries_cross;
    } cases[] = {
        {1, {0.75}, {0.25}, 1, 1, 0.5, 0}, {2, {0.6, 1}, {0.1, 0.7}, 2, 2, 0.3, 0}, {1, {0.2}, {0.5}, 1, 1, 0, 1}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        static const double zeros[2] = {0, 0};
        bandcore_steps steps = {cases[i].g, cases[i].g_count, cases[i].h, cases[i].h_count, NULL, NULL};
        bandcore_band_probability p = {-1, -1, -1, -1}, with_lows = p;
        double noncrossing = -1, crossing = -1;
        CHECK_OK(bandcore_ecdf_band_probability(cases[i].n, &steps, &p));
        CHECK_OK(bandcore_ecdf_band_noncrossing(cases[i].n, &steps, &noncrossing));
        CHECK_OK(bandcore_ecdf_band_crossing(cases[i].n, &steps, &crossing));
        CHECK_CLOSE(p.noncrossing, cases[i].noncrossing, 1e-14);
        CHECK_CLOSE(p.crossing, 1 - cases[i].noncrossing, 1e-14);
        CHECK_CLOSE(noncrossing, cases[i].noncrossing, 1e-14);
        CHECK_CLOSE(crossing, 1 - cases[i].noncrossing, 1e-14);
        CHECK(p.boundaries_cross == cases[i].boundaries_cross && p.underflow == 0);
        /* Low parts of zero are the steps themselves. */
        steps.g_low = zeros;
        steps.h_low = zeros;
        CHECK_OK(bandcore_ecdf_band_probability(cases[i].n, &steps, &with_lows));
        CHECK(with_lows.noncrossing == p.noncrossing && with_lows.crossing == p.crossing);
    }
}

/* A Poisson process of intensity 3 with no point up to 1/2 and at most one after it:
 * e^-3 (no point) + e^-3 3/2 (one, in (1/2, 1]); with no upper step, no point at all. */
static void test_poisson_band(void) {
    const double h[1] = {0.5};
    double by_count[2] = {-1, -1};
    bandcore_band_probability p = {-1, -1, -1, -1};
    CHECK_OK(bandcore_poisson_band_probability(3, NULL, 0, h, 1, &p, by_count));
    CHECK_CLOSE(by_count[0], exp(-3), 1e-14);
    CHECK_CLOSE(by_count[1], 1.5 * exp(-3), 1e-14);
    CHECK_CLOSE(p.noncrossing, 2.5 * exp(-3), 1e-14);
    CHECK_CLOSE(p.crossing, 1 - 2.5 * exp(-3), 1e-14);
    CHECK_OK(bandcore_poisson_band_probability(3, NULL, 0, NULL, 0, &p, by_count));
    CHECK_CLOSE(by_count[0], exp(-3), 1e-14);
    CHECK_CLOSE(p.crossing, -expm1(-3), 1e-14);
}

/* ---- Sup statistics ----------------------------------------------------------------------- */

/* Berk-Jones for one sample from a continuous F: M- = -log(1 - U), M+ = -log U, so
 * P(M- >= t) = e^-t and P(M >= t) = 2 e^-t for t >= log 2; isf(q) = -log q (one side). */
static void test_sup_law_and_test(void) {
    bandcore_sup_law* less = NULL;
    bandcore_sup_law* both = NULL;
    double sf = 0, cdf = 0, critical = 0;
    CHECK_OK(bandcore_sup_law_new(1, "bj", "less", NULL, 0, "exponential:1", &less));
    CHECK_OK(bandcore_sup_law_new(1, "bj", NULL, NULL, 0, NULL, &both));
    CHECK_OK(bandcore_sup_law_sf(less, 50, &sf));
    CHECK_CLOSE(sf, exp(-50), 1e-12);
    CHECK_OK(bandcore_sup_law_sf(both, 50, &sf));
    CHECK_CLOSE(sf, 2 * exp(-50), 1e-12);
    CHECK_OK(bandcore_sup_law_cdf(less, 1, &cdf));
    CHECK_CLOSE(cdf, -expm1(-1), 1e-12);
    CHECK_OK(bandcore_sup_law_isf(less, 0.01, NULL, &critical));
    CHECK_CLOSE(critical, log(100), 1e-9);
    bandcore_sup_law_free(less);
    bandcore_sup_law_free(both);

    /* The test of the sample {50}: M- = 50, attained at 50, with the default range 0 .. 1. */
    const double sample[1] = {50};
    bandcore_test_result result;
    CHECK_OK(bandcore_sup_test(sample, 1, "exponential:1", "bj", "less", NULL, 0, &result));
    CHECK_CLOSE(result.statistic, 50, 1e-14);
    CHECK_CLOSE(result.pvalue, exp(-50), 1e-12);
    CHECK(result.location == 50 && result.sign == -1 && strcmp(result.alternative, "less") == 0);
    CHECK(result.range_lower == 0 && result.range_upper == 1 && result.m == 0 && result.n == 1);
    bandcore_test_result_clear(&result);
    /* A range of its own is the one used. */
    const double range[2] = {0.1, 0.9};
    const double uniforms[3] = {0.2, 0.5, 0.7};
    CHECK_OK(bandcore_sup_test(uniforms, 3, "uniform:0,1", "hc", NULL, range, 2, &result));
    CHECK(result.range_lower == 0.1 && result.range_upper == 0.9 && result.pvalue > 0 && result.pvalue <= 1);
    CHECK(!isnan(result.level));
    bandcore_test_result_clear(&result);
}

/* ---- Two samples -------------------------------------------------------------------------- */

/* Sizes 2 and 2 without ties: the C(4, 2) = 6 labellings are equally likely; x = {1, 2} below
 * y = {3, 4} gives D = 1 (2 of the 6 labellings), D+ = 1 (1 of 6), D- = 0. All tied: D = 0. */
static void test_two_sample(void) {
    static const struct {
        double x[2], y[2];
        const char* alternative;
        double statistic, pvalue;
    } cases[] = {{{1, 2}, {3, 4}, NULL, 1, 1.0 / 3},
                 {{2, 1}, {4, 3}, "greater", 1, 1.0 / 6},
                 {{1, 2}, {3, 4}, "less", 0, 1},
                 {{1, 1}, {1, 1}, "two-sided", 0, 1}};
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        bandcore_test_result result, by_name;
        CHECK_OK(bandcore_ks_2samp(cases[i].x, 2, cases[i].y, 2, cases[i].alternative, &result));
        CHECK_OK(bandcore_two_sample_test(cases[i].x, 2, cases[i].y, 2, "ks", cases[i].alternative, &by_name));
        CHECK_CLOSE(result.statistic, cases[i].statistic, 1e-15);
        CHECK_CLOSE(result.pvalue, cases[i].pvalue, 1e-14);
        CHECK_CLOSE(by_name.statistic, cases[i].statistic, 1e-15);
        CHECK_CLOSE(by_name.pvalue, cases[i].pvalue, 1e-14);
        CHECK(result.m == 2 && result.n == 2 && isnan(result.level) && isnan(result.range_lower));
        bandcore_test_result_clear(&result);
        bandcore_test_result_clear(&by_name);
    }
}

/* ---- Results' warnings, refusals, cancellation --------------------------------------------- */

static void test_warnings(void) {
    /* Ties under a continuous F: the library's warning, as a C string. */
    const double tied[4] = {0.1, 0.1, 0.1, 0.5};
    bandcore_test_result result;
    CHECK_OK(bandcore_ks_test(tied, 4, "normal:0,1", NULL, &result));
    CHECK(result.warning_count == 1 && strstr(result.warnings[0], "2 values repeat an earlier one") != NULL);
    CHECK(strcmp(result.alternative, "two-sided") == 0 && strcmp(bandcore_last_error(), "") == 0);
    bandcore_test_result_clear(&result);
    CHECK(result.warnings == NULL && result.warning_count == 0);
    bandcore_test_result_clear(&result); /* twice is harmless */
    bandcore_test_result_clear(NULL);
}

static void test_refusals(void) {
    const double sample[3] = {1, NAN, 2};
    const double range[3] = {0, 0.5, 1};
    double out = 42;
    bandcore_ks_law* law = NULL;
    bandcore_sup_law* sup = NULL;
    bandcore_test_result result;

    CHECK_REFUSED(bandcore_ks_law_new(10, "poisson:x", NULL, &law), "poisson");
    CHECK_REFUSED(bandcore_ks_law_new(10, "nosuchfamily:1", NULL, &law), "nosuchfamily");
    CHECK_REFUSED(bandcore_ks_law_new(10, NULL, "sideways", &law), "sideways");
    CHECK_REFUSED(bandcore_ks_law_new(-1, NULL, NULL, &law), "sample size -1");
    CHECK(law == NULL); /* nothing made on a refusal */
    CHECK_REFUSED(bandcore_ks_test(sample, 3, "poisson:2", NULL, &result), "nan");
    CHECK_REFUSED(bandcore_ks_test(sample, 0, "poisson:2", NULL, &result), "the sample is empty");
    CHECK_REFUSED(bandcore_ks_test(NULL, 3, "poisson:2", NULL, &result), "the sample is NULL but its count is 3");
    CHECK_REFUSED(bandcore_ks_test(sample, 1, NULL, NULL, &result), "the distribution is NULL");
    CHECK_REFUSED(bandcore_ks_test(sample, 1, "poisson:2", NULL, NULL), "the output is NULL");
    CHECK_REFUSED(bandcore_sup_test(sample, 1, "poisson:2", "kuiper", NULL, NULL, 0, &result), "kuiper");
    CHECK_REFUSED(bandcore_sup_law_new(5, "hc", NULL, range, 3, NULL, &sup), "3 were given");
    CHECK_REFUSED(bandcore_sup_law_new(5, NULL, NULL, NULL, 0, NULL, &sup), "the statistic's name is NULL");
    CHECK(sup == NULL);
    CHECK_REFUSED(bandcore_ks_2samp(sample, 1, sample, 0, NULL, &result), "at least one value in each sample");
    CHECK_REFUSED(bandcore_two_sample_test(sample, 1, sample, 1, "kuiper", NULL, &result), "kuiper");
    CHECK_REFUSED(bandcore_ecdf_band_probability(1, NULL, NULL), "NULL");

    CHECK_OK(bandcore_ks_law_new(10, "poisson:2", NULL, &law));
    CHECK_REFUSED(bandcore_ks_law_isf(law, 0.05, "nearest", &out), "nearest");
    CHECK(out == 42); /* the output untouched on a refusal */
    CHECK_OK(bandcore_ks_law_sf(law, NAN, &out));
    CHECK(isnan(out)); /* a NaN argument is no error: NaN, scipy's and R's convention */
    CHECK(strcmp(bandcore_last_error(), "") == 0);
    CHECK_REFUSED(bandcore_ks_law_sf(NULL, 0.1, &out), "the law is NULL");
    bandcore_ks_law_free(law);
    bandcore_ks_law_free(NULL);
    bandcore_sup_law_free(NULL);
}

/* A call on a thread that watches a set token stops with everything freed; unwatched, the
 * same call runs. */
static void test_cancellation(void) {
    bandcore_cancel_token* token = NULL;
    bandcore_ks_law* law = NULL;
    double sf = -1;
    CHECK_OK(bandcore_cancel_token_new(&token));
    CHECK_OK(bandcore_ks_law_new(3000, "poisson:40", NULL, &law));
    bandcore_cancel_token_cancel(token);
    bandcore_watch(token);
    CHECK(bandcore_ks_law_sf(law, 0.02, &sf) == BANDCORE_CANCELLED &&
          strcmp(bandcore_last_error(), "interrupted") == 0);
    CHECK(sf == -1);
    bandcore_watch(NULL);
    CHECK_OK(bandcore_ks_law_sf(law, 0.02, &sf));
    CHECK(sf > 0 && sf <= 1);
    bandcore_ks_law_free(law);
    bandcore_cancel_token_free(token);
}

static void test_workers_and_version(void) {
    const int before = bandcore_single_call_workers();
    bandcore_set_single_call_workers(2);
    CHECK(bandcore_single_call_workers() == 2);
    bandcore_set_single_call_workers(before);
    CHECK(strcmp(bandcore_version(), BANDCORE_EXPECTED_VERSION) == 0);
}

int main(void) {
    test_ks_law_of_one_sample();
    test_ks_quantiles_of_one_sample();
    test_ks_law_arrays();
    test_conformance_table();
    test_ecdf_band();
    test_poisson_band();
    test_sup_law_and_test();
    test_two_sample();
    test_warnings();
    test_refusals();
    test_cancellation();
    test_workers_and_version();
    if (failures > 0) fprintf(stderr, "%d checks failed\n", failures);
    return failures == 0 ? 0 : 1;
}
