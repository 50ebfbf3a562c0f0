# psup, qsup, sup.critical, sup.power and sup.test.batch against closed forms, the shared
# conformance table (exact enumeration) and bandprob on the same inputs.

test_that("the Berk-Jones law of one sample has its closed form in both tails", {
  # n = 1, continuous F, U = F(X): M+ = -log U, M- = -log(1 - U), M = max(M+, M-), so
  # P(M+ >= t) = exp(-t) and P(M >= t) = 2 exp(-t) for t >= log 2. The far tail is tested on
  # the side near F = 0: near F = 1 the double F cannot resolve 1 - exp(-t) (docs/accuracy.md).
  far <- c(0.7, 1.5, 5, 40, 600)
  expect_equal(psup(far, 1, alternative = "greater", lower.tail = FALSE), exp(-far), tolerance = 1e-13)
  expect_equal(psup(far, 1, alternative = "greater", lower.tail = FALSE, log.p = TRUE), -far, tolerance = 1e-14)
  near <- far[1:3]
  expect_equal(psup(near, 1, lower.tail = FALSE), 2 * exp(-near), tolerance = 1e-13)
  expect_equal(psup(near, 1, alternative = "less", lower.tail = FALSE), exp(-near), tolerance = 1e-13)
  expect_equal(psup(near, 1), -expm1(log(2) - near), tolerance = 1e-13)
  # the critical value inverts it
  alpha <- c(0.5, 0.05, 1e-6, 1e-100)
  expect_equal(qsup(alpha, 1, alternative = "greater", lower.tail = FALSE), -log(alpha), tolerance = 1e-13)
  expect_equal(qsup(log(alpha), 1, alternative = "greater", lower.tail = FALSE, log.p = TRUE), -log(alpha),
               tolerance = 1e-13)
  expect_equal(qsup(alpha[1:2], 1, lower.tail = FALSE), log(2 / alpha[1:2]), tolerance = 1e-13)
  expect_equal(qsup(1 - alpha[1:2], 1), log(2 / alpha[1:2]), tolerance = 1e-13)
  expect_equal(sup.critical(1, 1e-100, alternative = "greater")$value, log(1e100), tolerance = 1e-13)
  # its power against G = U(0, 2) under F = U(0, 1): F(X) = 1 (M infinite) when X > 1, so
  # P(M >= t) = P(X <= e^-t) + P(X >= 1 - e^-t) = 1/2 + e^-t.
  expect_equal(sup.power(1, near, "punif", true = "punif", true.args = list(0, 2)), 0.5 + exp(-near),
               tolerance = 1e-14)
})

test_that("psup at an observed statistic is the exact p-value of the conformance table", {
  table <- read.delim(test_path("conformance.tsv"), comment.char = "#", header = FALSE,
                      col.names = c("fn", "n", "dist", "alternative", "argument", "value", "tolerance", "source"),
                      colClasses = "character")
  for (statistic in c("bj", "hc")) {
    pvalues <- table[table$fn == paste0("suptest_pvalue_", statistic), ]
    expect_gt(nrow(pvalues), 0L)
    for (i in seq_len(nrow(pvalues))) {
      pvalue <- pvalues[i, ]
      alt <- if (pvalue$alternative == "two-sided") "two.sided" else pvalue$alternative
      observed <- table[table$fn == paste0("suptest_statistic_", statistic) & table$argument == pvalue$argument &
                          table$dist == pvalue$dist & table$alternative == pvalue$alternative, ]
      F <- bandcore_distribution(pvalue$dist)
      # the statistic of the p-value's sample, from the library's test (checked against the
      # table where a row gives the same sample's statistic)
      x <- as.numeric(strsplit(pvalue$argument, " ")[[1]])
      t <- unname(exact.sup.test(x, F, statistic = statistic, alternative = alt)$statistic)
      if (nrow(observed) == 1L)
        expect_equal(t, as.numeric(observed$value), tolerance = as.numeric(observed$tolerance))
      expect_equal(psup(t, as.numeric(pvalue$n), F, statistic = statistic, lower.tail = FALSE, alternative = alt),
                   as.numeric(pvalue$value), tolerance = as.numeric(pvalue$tolerance))
      batch <- sup.test.batch(list(x, x), F, statistic = statistic, alternative = alt)
      expect_equal(batch$p.value, rep(as.numeric(pvalue$value), 2), tolerance = as.numeric(pvalue$tolerance))
    }
  }
})

bandprob_json <- function(...) {
  path <- Sys.getenv("BANDCORE_BANDPROB")
  skip_if(!nzchar(path) || !file.exists(path), "bandprob not available (set BANDCORE_BANDPROB)")
  json <- paste(system2(path, c(...), stdout = TRUE), collapse = "")
  function(name) as.numeric(sub(sprintf('.*"%s": ([-+0-9.eE]+|Infinity).*', name), "\\1", json))
}

# Each statistic and side, continuous and discrete F, both tails.
law_cases <- data.frame(
  statistic = c("bj", "bj", "hc", "hc", "rbj", "renyi", "renyi-upper", "bj"),
  alternative = c("two.sided", "less", "greater", "two.sided", "two.sided", "greater", "less", "greater"),
  n = c(30, 30, 20, 50, 40, 25, 25, 12),
  t = c(0.4, 0.4, 2, 4.5, 0.05, 1.2, 0.8, 0.9),
  dist = c("poisson:3", "poisson:3", "uniform:0,1", "binomial:5,0.3", "uniform:0,1", "binomial:5,0.3",
           "normal:0,1", "geometric:0.4"),
  stringsAsFactors = FALSE)

test_that("psup, qsup and sup.critical give bandprob's numbers for every statistic and side", {
  for (i in seq_len(nrow(law_cases))) {
    k <- law_cases[i, ]
    F <- bandcore_distribution(k$dist)
    side <- sub(".", "-", k$alternative, fixed = TRUE)
    cli <- bandprob_json("ks", k$n, k$t, "--statistic", k$statistic, "--alternative", side, "--dist", k$dist,
                         "--json")
    expect_equal(psup(k$t, k$n, F, statistic = k$statistic, alternative = k$alternative, lower.tail = FALSE),
                 cli("p_value"), tolerance = 1e-15, info = k$statistic)
    expect_equal(psup(k$t, k$n, F, statistic = k$statistic, alternative = k$alternative), cli("cdf"),
                 tolerance = 1e-15, info = k$statistic)
    crit <- bandprob_json("critical", k$n, 0.01, "--statistic", k$statistic, "--alternative", side, "--dist",
                          k$dist, "--json")
    got <- sup.critical(k$n, 0.01, F, statistic = k$statistic, alternative = k$alternative)
    expect_equal(got$value, crit("critical_value"), tolerance = 1e-15, info = k$statistic)
    expect_equal(got$probability, crit("probability"), tolerance = 1e-15, info = k$statistic)
    expect_equal(got$range, c(crit("range_lower"), crit("range_upper")))
    expect_output(print(got), sprintf("P(%s >= value)", got$statistic), fixed = TRUE)
    expect_equal(qsup(0.01, k$n, F, statistic = k$statistic, alternative = k$alternative, lower.tail = FALSE),
                 got$value)
    expect_equal(qsup(0.99, k$n, F, statistic = k$statistic, alternative = k$alternative), got$value)
  }
})

test_that("sup.power gives bandprob's power, and the law itself for G = F", {
  cli <- bandprob_json("power", 15, 0.5, "--statistic", "bj", "--dist", "normal:0,1", "--true", "normal:0.5,1",
                       "--json")
  expect_equal(sup.power(15, 0.5, "pnorm", true = "pnorm", true.args = list(0.5, 1)), cli("power"),
               tolerance = 1e-15)
  expect_equal(sup.power(10, c(2, 3), "ppois", 3, true = "ppois", true.args = list(3), statistic = "hc"),
               psup(c(2, 3), 10, "ppois", 3, statistic = "hc", lower.tail = FALSE), tolerance = 1e-13)
})

test_that("R's recycling, NA and the library's errors", {
  out <- psup(c(a = 0.5, b = 1.5, c = NA), 1, lower.tail = FALSE)
  expect_equal(names(out), c("a", "b", "c"))
  expect_true(is.na(out[["c"]]))
  expect_equal(psup(2, c(10, 20), statistic = "hc", lower.tail = FALSE),
               c(psup(2, 10, statistic = "hc", lower.tail = FALSE), psup(2, 20, statistic = "hc", lower.tail = FALSE)))
  expect_equal(psup(0.4, 30, "ppois", lambda = c(2, 3), lower.tail = FALSE),
               c(psup(0.4, 30, "ppois", 2, lower.tail = FALSE), psup(0.4, 30, "ppois", 3, lower.tail = FALSE)))
  expect_warning(expect_true(is.nan(qsup(1.5, 10))), "NaNs produced")
  expect_error(psup(1, 10, statistic = "nope"), "unknown statistic 'nope'")
  expect_error(psup(1, 10, statistic = c("bj", "hc")), "one name of a sup statistic")
  expect_error(sup.critical(10, 0.05, statistic = "hc", range = c(0, 0.5)), "reaches F = 0")
  expect_error(sup.power(10, 1, "pnorm", true = function(q) pnorm(q)), "whole distribution function")
})

test_that("sup.test.batch gives exact.sup.test's result for each sample, with their names", {
  x <- list(first = c(0, 1, 1, 2, 3, 3), second = c(0, 0, 0, 1, 3), third = c(NA, 2, 2, 3))
  expect_warning(batch <- sup.test.batch(x, "pbinom", 3, 0.4, statistic = "bj", alternative = "less"), "missing")
  expect_equal(rownames(batch), names(x))
  expect_equal(attr(batch, "statistic"), "bj-")
  for (name in names(x)) {
    one <- suppressWarnings(exact.sup.test(x[[name]], "pbinom", 3, 0.4, statistic = "bj", alternative = "less"))
    expect_identical(batch[name, "p.value"], one$p.value)
    expect_identical(batch[name, "statistic"], unname(one$statistic))
  }
  m <- cbind(a = c(0.1, 0.5, 0.7, 0.2), b = c(0.3, 0.9, 0.95, 0.99))
  on_threads <- sup.test.batch(m, "punif", statistic = "hc", workers = 2)
  expect_equal(rownames(on_threads), c("a", "b"))
  expect_identical(on_threads$p.value, sup.test.batch(m, "punif", statistic = "hc")$p.value)
  expect_identical(on_threads$p.value[2], exact.sup.test(m[, 2], "punif", statistic = "hc")$p.value)
  propagated <- sup.test.batch(list(c(1, NA), c(0.2, 0.4)), "punif", nan.policy = "propagate")
  expect_true(is.na(propagated$p.value[1]) && !is.na(propagated$p.value[2]))
})
