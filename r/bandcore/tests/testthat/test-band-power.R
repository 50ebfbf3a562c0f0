# The confidence band around the ECDF and the exact power, against their definitions and
# simulation (within 5 standard errors).

test_that("the band is the ECDF -+ the exact two-sided critical value, clipped", {
  x <- c(2.3, -0.4, 1.1, 0.8, 1.1, 3.0, -1.2, 0.1)
  b <- ks.band(x, alpha = 0.1)
  expect_s3_class(b, "data.frame")
  expect_equal(b$x, sort(unique(x)))
  expect_equal(b$ecdf, ecdf(x)(b$x))
  d <- attr(b, "d")
  expect_equal(d, ks.critical(length(x), 0.1)$value, tolerance = 1e-12)
  expect_equal(pks(d, length(x), lower.tail = FALSE), 0.1, tolerance = 1e-9)
  expect_equal(b$lower, pmax(b$ecdf - d, 0))
  expect_equal(b$upper, pmin(b$ecdf + d, 1))
  expect_equal(attr(b, "upper_below_first"), min(d, 1))
  pdf(NULL)
  on.exit(dev.off())
  expect_silent(plot(b))
})

test_that("the acceptance band is F -+ the critical value for F, and both bands are drawn", {
  counts <- c(3, 4, 4, 5, 2, 6, 4, 3, 8, 5, 4, 2, 3, 5, 4, 7, 3, 4, 5, 4)
  cases <- list(list(y = "ppois", args = list(4), F = function(q) ppois(q, 4), discrete = TRUE),
                list(y = "pnorm", args = list(4, 1.5), F = function(q) pnorm(q, 4, 1.5), discrete = FALSE),
                list(y = function(q) pnorm(q, 4, 1.5), args = list(), F = function(q) pnorm(q, 4, 1.5),
                     discrete = FALSE))
  for (case in cases) {
    v <- if (case$discrete) counts else counts + seq_along(counts) / 100
    b <- do.call(ks.band, c(list(v, case$y), case$args, list(alpha = 0.1)))
    a <- attr(b, "acceptance")
    d <- attr(a, "d")
    # d: the smallest value with P(D_n >= d) <= alpha under F (for a discrete F above the continuous one)
    law <- if (case$discrete) list("ppois", 4) else list()
    expect_lte(do.call(pks, c(list(d, length(v)), law, list(lower.tail = FALSE))), 0.1 * (1 + 1e-12))
    expect_equal(a$F, case$F(a$x), tolerance = 1e-14)
    expect_equal(a$lower, pmax(case$F(a$x) - d, 0), tolerance = 1e-14)
    expect_equal(a$upper, pmin(case$F(a$x) + d, 1), tolerance = 1e-14)
    expect_true(all(diff(a$x) > 0))
    # A discrete F's steps stand at its atoms in the window, every one of them.
    if (case$discrete) expect_true(all(2:8 %in% a$x))
  }
  # |F_n - F| reaches d at an atom of a discrete F (where both step) exactly when the test
  # rejects at level alpha: for a sample the test rejects and one it keeps.
  for (v in list(counts + 2, counts)) {
    a <- attr(ks.band(v, "ppois", 4, alpha = 0.1), "acceptance")
    e <- ecdf(v)
    leaves <- any(abs(e(a$x) - a$F) >= attr(a, "d") * (1 - 1e-12))
    expect_identical(leaves, exact.ks.test(v, "ppois", 4)$p.value <= 0.1)
  }
  expect_lte(exact.ks.test(counts + 2, "ppois", 4)$p.value, 0.1)
  pdf(NULL)
  on.exit(dev.off())
  expect_silent(plot(b, band = "acceptance"))
  expect_silent(plot(b, band = "confidence"))
  expect_error(plot(ks.band(counts), band = "acceptance"), "needs F")
  expect_error(plot(b, band = "both"), "should be one of")
  expect_error(ks.band(counts, 0.1), "give the level by name")
})

test_that("the bands' data frames draw with ggplot2", {
  skip_if_not_installed("ggplot2")
  x <- c(2.3, -0.4, 1.1, 0.8, 1.1, 3.0, -1.2, 0.1)
  b <- ks.band(x, "pnorm", alpha = 0.1)
  a <- attr(b, "acceptance")
  p <- ggplot2::ggplot(b, ggplot2::aes(x, ecdf)) + ggplot2::geom_step() +
    ggplot2::geom_step(ggplot2::aes(y = lower), linetype = 2) + ggplot2::geom_step(ggplot2::aes(y = upper), linetype = 2) +
    ggplot2::geom_step(ggplot2::aes(x, F), data = a) +
    ggplot2::geom_ribbon(ggplot2::aes(x, ymin = lower, ymax = upper), data = a, inherit.aes = FALSE, alpha = 0.2)
  built <- ggplot2::ggplot_build(p)
  expect_length(built$data, 5L)
  expect_equal(built$data[[2]]$y, b$lower)
  expect_equal(built$data[[4]]$y, a$F)
  e <- ell.band(20, 10)
  q <- ggplot2::ggplot(as.data.frame(e), ggplot2::aes(u)) + ggplot2::geom_step(ggplot2::aes(y = ecdf_lower)) +
    ggplot2::geom_step(ggplot2::aes(y = ecdf_upper))
  expect_equal(ggplot2::ggplot_build(q)$data[[2]]$y, e$ecdf_upper)
})

test_that("the band covers the true F with probability 1 - alpha", {
  set.seed(11)
  n <- 10
  runs <- 4000
  covered <- replicate(runs, {
    b <- ks.band(runif(n), alpha = 0.2)
    # F(t) = t runs from x_i up to (not reaching) x_(i+1) on the step [x_i, x_(i+1)), up to 1
    # on the last (where the upper bound is 1) and up to x_1 below the first value
    k <- nrow(b)
    all(b$lower < b$x) && all(b$x[-1] < b$upper[-k]) && b$x[1] < attr(b, "upper_below_first")
  })
  expect_lt(abs(mean(covered) - 0.8), 5 * sqrt(0.8 * 0.2 / runs))
})

# D_n, D_n^+ or D_n^- of a sample against a continuous F, from the definition.
statistic <- function(x, Fq, alt) {
  s <- sort(x)
  n <- length(s)
  plus <- max(seq_len(n) / n - Fq(s))
  minus <- max(Fq(s) - (seq_len(n) - 1) / n)
  switch(alt, greater = plus, less = minus, two.sided = max(plus, minus))
}

test_that("the power agrees with simulation (continuous F and G)", {
  set.seed(12)
  n <- 15
  runs <- 10000
  for (alt in c("two.sided", "less", "greater")) {
    d <- ks.critical(n, 0.1, alternative = alt)$value
    sims <- replicate(runs, statistic(rnorm(n, 0.4, 1.2), pnorm, alt))
    hits <- mean(sims >= d - 1e-12)
    exact <- ks.power(n, d, "pnorm", true = "pnorm", true.args = list(mean = 0.4, sd = 1.2), alternative = alt)
    expect_lt(abs(hits - exact), 5 * sqrt(exact * (1 - exact) / runs))
  }
})

test_that("the power agrees with simulation (discrete F and G)", {
  set.seed(13)
  n <- 12
  runs <- 10000
  F <- discrete_distribution(0:3, c(0.1, 0.4, 0.3, 0.2))
  G <- discrete_distribution(0:3, c(0.25, 0.25, 0.25, 0.25))
  Fv <- c(0.1, 0.5, 0.8, 1)
  Fl <- c(0, 0.1, 0.5, 0.8)
  dstat <- function(x, alt) {
    above <- cumsum(tabulate(x + 1, 4)) / n
    below <- c(0, above[-4])
    plus <- max(0, above - Fv, below - Fl)
    minus <- max(0, Fv - above, Fl - below)
    switch(alt, greater = plus, less = minus, two.sided = max(plus, minus))
  }
  for (alt in c("two.sided", "less", "greater")) {
    sims <- replicate(runs, dstat(sample(0:3, n, replace = TRUE), alt))
    for (d in c(0.15, 0.3)) {
      hits <- mean(sims >= d - 1e-9)
      exact <- ks.power(n, d, F, true = G, alternative = alt)
      expect_lt(abs(hits - exact), 5 * sqrt(exact * (1 - exact) / runs) + 1e-12)
    }
  }
})

test_that("the power under G = F is the upper tail of the law", {
  d <- c(0.1, 0.25, 0.4)
  for (alt in c("two.sided", "less", "greater")) {
    expect_equal(ks.power(20, d, "pnorm", true = "pnorm", alternative = alt),
                 pks(d, 20, lower.tail = FALSE, alternative = alt), tolerance = 1e-10)
    expect_equal(ks.power(20, d, "ppois", 3, true = "ppois", true.args = list(3), alternative = alt),
                 pks(d, 20, "ppois", 3, lower.tail = FALSE, alternative = alt), tolerance = 1e-10)
  }
})
