/* A C program outside the project that uses the installed library through its C interface,
 * built with the C compiler and pkg-config alone. */
#include <bandcore/bandcore.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    /* D_1 = max(U, 1 - U) >= 0.7 with probability 2 (1 - 0.7) for any continuous F. */
    bandcore_ks_law* law = NULL;
    double tail = 0;
    if (bandcore_ks_law_new(1, "normal:0,1", NULL, &law) != BANDCORE_OK ||
        bandcore_ks_law_sf(law, 0.7, &tail) != BANDCORE_OK) {
        fprintf(stderr, "%s\n", bandcore_last_error());
        return 1;
    }
    bandcore_ks_law_free(law);
    /* A refusal comes back as a status with the library's message. */
    const int refused = bandcore_ks_law_new(1, "poisson:-3", NULL, &law) == BANDCORE_INPUT_ERROR &&
                        strstr(bandcore_last_error(), "lambda") != NULL;
    printf("bandcore %s from C: P(D_1 >= 0.7) = %.17g\n", bandcore_version(), tail);
    return fabs(tail - 0.6) < 1e-15 && refused ? 0 : 1;
}
