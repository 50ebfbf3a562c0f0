# The shared table of the KS law and test from independent truths (tests/data/conformance.tsv,
# copied here for the package's tarball; ctest and scripts/test_r.sh check that the copy is
# the same) through the public R functions.

# The F of a row as R users write it as code.
functions <- list("binomial:3,0.5" = function(q) pbinom(q, 3, 0.5))

test_that("every row of the conformance table holds through the R functions", {
  rows <- read.delim(test_path("conformance.tsv"), comment.char = "#", colClasses = "character",
                     check.names = FALSE)
  expect_gt(nrow(rows), 0)
  for (i in seq_len(nrow(rows))) {
    r <- rows[i, ]
    n <- as.numeric(r$n)
    alt <- if (r$alternative == "two-sided") "two.sided" else r$alternative
    x <- as.numeric(strsplit(r$argument, " ")[[1]])
    fit <- regmatches(r[["function"]], regexec("^fit_([0-9]+)$", r[["function"]]))[[1]]
    if (length(fit)) {  # the distribution column names a family
      # The fit alone (the warning on counts' ties against a continuous fit is not its subject).
      got <- unname(suppressWarnings(bootstrap.ks.test(x, r$distribution, B = 1))$estimate[as.integer(fit[2])])
    } else {
      if (r[["function"]] == "kstest_error") {
        expect_error(exact.ks.test(x, bandcore_distribution(r$distribution), alternative = alt), r$source,
                     fixed = TRUE)
        next
      }
      F <- bandcore_distribution(r$distribution)
      if (startsWith(r[["function"]], "kstest_")) expect_equal(sum(!is.na(x)), n)
      # suptest_statistic_S, suptest_pvalue_S: the test by the sup statistic S.
      sup <- regmatches(r[["function"]], regexec("^suptest_(statistic|pvalue)_(.+)$", r[["function"]]))[[1]]
      got <- if (length(sup)) {
        test <- exact.sup.test(x, F, statistic = sup[3], alternative = alt)
        if (sup[2] == "statistic") unname(test$statistic) else test$p.value
      } else suppressWarnings(switch(r[["function"]],
        sf = pks(x, n, F, lower.tail = FALSE, alternative = alt),
        cdf = pks(x, n, F, lower.tail = TRUE, alternative = alt),  # P(D_n < x), as the table's
        log_sf = pks(x, n, F, lower.tail = FALSE, log.p = TRUE, alternative = alt),
        isf = qks(x, n, F, lower.tail = FALSE, alternative = alt),
        isf_infimum = qks(x, n, F, lower.tail = FALSE, alternative = alt, rule = "infimum"),
        quantile = qks(x, n, F, alternative = alt),
        kstest_statistic = unname(exact.ks.test(x, F, alternative = alt)$statistic),
        kstest_pvalue = exact.ks.test(x, F, alternative = alt)$p.value,
        kstest_pvalue_as_function = exact.ks.test(x, functions[[r$distribution]], alternative = alt)$p.value,
        asymptotic_sf = bandcore:::.bc_ks_asymptotic_sf(n, x, alt),  # the law exact = FALSE is to use
        stop("unknown function in the table: ", r[["function"]])))
    }
    expected <- as.numeric(r$expected)
    expect(abs(got - expected) <= as.numeric(r$tolerance) * abs(expected),
           sprintf("row %d (%s n=%s %s %s %s): got %.17g, expected %.17g", i, r[["function"]], r$n,
                   r$distribution, r$alternative, r$argument, got, expected))
  }
})
