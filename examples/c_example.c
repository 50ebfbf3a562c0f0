#include <bandcore/bandcore.h>
#include <stdio.h>

int main(void) {
    /* The law of D_20 for samples from Poisson(3): a p-value and a critical value. */
    bandcore_ks_law* law = NULL;
    double p = 0, critical = 0;
    if (bandcore_ks_law_new(20, "poisson:3", NULL, &law) != BANDCORE_OK ||
        bandcore_ks_law_sf(law, 0.25, &p) != BANDCORE_OK ||
        bandcore_ks_law_isf(law, 0.05, NULL, &critical) != BANDCORE_OK) {
        fprintf(stderr, "bandcore: %s\n", bandcore_last_error());
        bandcore_ks_law_free(law);
        return 1;
    }
    printf("P(D_20 >= 0.25) = %.6g, critical value at 0.05: %.6g\n", p, critical);
    bandcore_ks_law_free(law);

    /* The exact test of a sample; the result owns its warnings until cleared. */
    const double sample[] = {1, 2, 2, 3, 5, 4, 0, 3, 3, 7};
    bandcore_test_result test;
    if (bandcore_ks_test(sample, 10, "poisson:3", "greater", &test) != BANDCORE_OK) {
        fprintf(stderr, "bandcore: %s\n", bandcore_last_error());
        return 1;
    }
    printf("D+ = %.6g at %g, p = %.6g\n", test.statistic, test.location, test.pvalue);
    for (size_t i = 0; i < test.warning_count; ++i) printf("warning: %s\n", test.warnings[i]);
    bandcore_test_result_clear(&test);

    /* A refusal: a status and the library's one-line message. */
    if (bandcore_ks_law_new(20, "poisson:-3", NULL, &law) == BANDCORE_INPUT_ERROR)
        printf("refused: %s\n", bandcore_last_error());
    return 0;
}
