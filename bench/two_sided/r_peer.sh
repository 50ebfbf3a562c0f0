#!/usr/bin/env bash
# The peer of the KS-band benchmark: R's exact one-sample Kolmogorov-Smirnov distribution,
# the routine behind ks.test(exact = TRUE) (Marsaglia, Tsang and Wang 2003, stats:::C_pKolmogorov2x
# in R 4.2), timed on the same band d = sqrt(3/n) as bench/two_sided/ks_band_scale.
# Usage: r_peer.sh [REPEATS] N [N ...]   (median of REPEATS runs per n, default 3)
set -euo pipefail
repeats=3
if [[ $# -gt 1 ]]; then repeats="$1"; shift; fi
Rscript --vanilla - "$repeats" "$@" <<'R'
args <- as.integer(commandArgs(trailingOnly = TRUE))
repeats <- args[1]
cat("| n | R exact, s | P(D < d) |\n|---|---|---|\n")
for (n in args[-1]) {
    d <- sqrt(3 / n)
    times <- numeric(repeats)
    for (r in seq_len(repeats)) {
        times[r] <- system.time(p <- .Call(stats:::C_pKolmogorov2x, d, n))[["elapsed"]]
    }
    cat(sprintf("| %d | %.4f | %.17g |\n", n, median(times), p))
}
R
