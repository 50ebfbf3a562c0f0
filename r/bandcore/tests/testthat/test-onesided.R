# The one-sided statistics D^+ = sup (F_n - F) ("greater") and D^- = sup (F - F_n) ("less"),
# against stats::ks.test(exact = TRUE) for continuous F and an enumeration for a discrete F.

test_that("one-sided tests match ks.test(exact = TRUE) for continuous F", {
  set.seed(20240602)
  for (n in c(1, 3, 10, 30)) {
    x <- rgamma(n, 2, 2)  # inside the support of every F below
    for (alt in c("less", "greater")) {
      for (case in list(list("pnorm"), list("pexp", rate = 2), list("pgamma", shape = 2),
                        list(function(q) pnorm(q, 0.5, 2)), list("pweibull", shape = 1.5))) {
        mine <- do.call(exact.ks.test, c(list(x), case, list(alternative = alt)))
        ref <- do.call(ks.test, c(list(x), case, list(exact = TRUE, alternative = alt)))
        expect_equal(unname(mine$statistic), unname(ref$statistic), tolerance = 1e-12)
        expect_named(mine$statistic, names(ref$statistic))
        expect_equal(mine$alternative, ref$alternative)
        expect_lt(abs(mine$p.value - ref$p.value), 1e-9 * ref$p.value + 2e-15)
      }
    }
  }
})

test_that("the continuous path (an R function evaluated at the sample) gives the one-sided statistic", {
  x <- c(0.05, 0.3, 0.31, 0.8)
  Fq <- function(q) q^2  # on [0, 1]
  s <- sort(x)
  plus <- max(seq_along(s) / 4 - Fq(s))
  minus <- max(Fq(s) - (seq_along(s) - 1) / 4)
  expect_equal(unname(exact.ks.test(x, Fq, alternative = "greater")$statistic), plus)
  expect_equal(unname(exact.ks.test(x, Fq, alternative = "less")$statistic), minus)
  expect_equal(exact.ks.test(x, Fq, alternative = "less")$sign, -1)
})

compositions <- function(n, k) {
  if (k == 1) return(matrix(n, 1, 1))
  do.call(rbind, lapply(0:n, function(first) cbind(first, compositions(n - first, k - 1))))
}

# D^+ and D^- of every multinomial count vector over the atoms, at each atom and just left of it.
enumerate_one_sided <- function(n, probs) {
  counts <- compositions(n, length(probs))
  Fv <- cumsum(probs)
  Fl <- c(0, Fv[-length(Fv)])
  one <- function(c, sgn) {
    above <- cumsum(c) / n
    below <- c(0, above[-length(above)])
    max(0, sgn * (above - Fv), sgn * (below - Fl))
  }
  list(greater = apply(counts, 1, one, sgn = 1), less = apply(counts, 1, one, sgn = -1),
       p = apply(counts, 1, dmultinom, prob = probs), counts = counts)
}

test_that("one-sided laws on a discrete F are those of the enumeration", {
  atoms <- c(0, 1, 2, 5)
  probs <- c(0.2, 0.4, 0.15, 0.25)
  F <- discrete_distribution(atoms, probs)
  for (n in c(2, 7)) {
    e <- enumerate_one_sided(n, probs)
    for (alt in c("less", "greater")) {
      d <- e[[alt]]
      values <- sort(d[!duplicated(round(d, 9))])
      values <- values[values > 0]
      sf <- vapply(values, function(v) sum(e$p[d >= v - 1e-9]), 0)
      expect_equal(pks(values, n, F, lower.tail = FALSE, alternative = alt), sf, tolerance = 1e-12)
      expect_equal(pks(values, n, F, alternative = alt), 1 - sf, tolerance = 1e-12)
      # the test of one sample, and its p-value
      x <- rep(atoms, e$counts[5, ])
      res <- exact.ks.test(x, F, alternative = alt)
      expect_equal(unname(res$statistic), d[5], tolerance = 1e-14)
      expect_equal(res$p.value, sum(e$p[d >= d[5] - 1e-9]), tolerance = 1e-12)
      # the critical value: the smallest value taken with P(D >= value) <= alpha
      for (alpha in c(0.05, 0.2)) {
        crit <- ks.critical(n, alpha, F, alternative = alt)
        expect_true(crit$discrete)
        ok <- which(sf <= alpha)
        if (length(ok)) {
          expect_equal(crit$value, values[ok[1]], tolerance = 1e-12)
          expect_equal(crit$probability, sf[ok[1]], tolerance = 1e-12)
          expect_true(crit$attainable)
        } else {
          expect_false(crit$attainable)
        }
      }
    }
  }
})

test_that("qks inverts the one-sided pks", {
  for (alt in c("less", "greater")) {
    q <- qks(0.05, 12, lower.tail = FALSE, alternative = alt)
    expect_equal(pks(q, 12, lower.tail = FALSE, alternative = alt), 0.05, tolerance = 1e-9)
    # n = 1: D_1^+ = 1 - U, P(D_1^+ >= d) = 1 - d
    expect_equal(pks(c(0.25, 0.7), 1, lower.tail = FALSE, alternative = alt), c(0.75, 0.3), tolerance = 1e-12)
  }
})

test_that("critical values of a continuous F have P(D_n >= value) = alpha", {
  for (alt in c("two.sided", "less", "greater")) {
    crit <- ks.critical(15, 0.05, "pnorm", alternative = alt)
    expect_false(crit$discrete)
    expect_true(crit$attainable)
    expect_equal(pks(crit$value, 15, lower.tail = FALSE, alternative = alt), 0.05, tolerance = 1e-9)
    expect_equal(crit$probability, 0.05, tolerance = 1e-9)
  }
  # the same as the upper quantile for a continuous F
  expect_equal(ks.critical(15, 0.05)$value, qks(0.05, 15, lower.tail = FALSE), tolerance = 1e-10)
  expect_output(print(ks.critical(15, 0.05)), "critical value")
})

test_that("fit warnings of the test reach R as warnings", {
  expect_warning(exact.ks.test(c(1.5, 2, 3, 4), "ppois", 2), "no atom")
  expect_warning(exact.ks.test(c(-1, 0.5, 0.7), "punif"), "outside the support")
  expect_warning(exact.ks.test(c(0.2, 0.2, 0.7), "punif"), "ties")
  res <- suppressWarnings(exact.ks.test(c(1.5, 2, 3, 4), "ppois", 2))
  expect_length(res$warnings, 1)
  expect_no_warning(exact.ks.test(c(1, 2, 2, 3), "ppois", 2))
})
