# Under a continuous F the exact law of D_n is Kolmogorov's; stats::ks.test(exact = TRUE)
# computes it by Marsaglia, Tsang and Wang's method, independent of the band engine.

test_that("p-values match ks.test(exact = TRUE) for continuous F at small n", {
  set.seed(20240601)
  for (n in c(1, 3, 10, 40)) {
    x <- rnorm(n, 0.3, 1.2)
    for (case in list(list("pnorm"), list("pnorm", 0.3, 1.2), list("pexp", rate = 2),
                      list("punif", -3, 3), list("pgamma", shape = 2), list("plogis"))) {
      # normal samples against pexp, punif(-3, 3) and pgamma: values outside the support are
      # warned about (and measured as ks.test measures them)
      mine <- suppressWarnings(do.call(exact.ks.test, c(list(x), case)))
      ref <- do.call(ks.test, c(list(x), case, list(exact = TRUE)))
      expect_equal(unname(mine$statistic), unname(ref$statistic), tolerance = 1e-12)
      # ks.test takes the tail as 1 - P(D_n < d): its absolute error is a few units of 1e-16
      expect_lt(abs(mine$p.value - ref$p.value), 1e-9 * ref$p.value + 2e-15)
    }
  }
})

test_that("the htest prints like ks.test's and carries the statistic's location", {
  x <- c(0.61, 0.29, 0.06, 0.59, -1.73, -0.74, 0.51, -0.56, 0.39, 1.64)
  res <- exact.ks.test(x, "pnorm")
  expect_s3_class(res, "htest")
  expect_named(res$statistic, "D")
  expect_equal(res$alternative, "two-sided")
  expect_equal(res$data.name, "x")
  # the location is the sample value where |F_n - F| (or its left limit) attains D
  s <- sort(x)
  d <- pmax(abs(seq_along(s) / 10 - pnorm(s)), abs((seq_along(s) - 1) / 10 - pnorm(s)))
  expect_equal(res$location, s[which.max(d)])
  out <- capture.output(print(res))
  expect_true(any(grepl("^D = [0-9.]+, p-value = ", out)))
})

test_that("pks is P(D_n < d) and P(D_n >= d), and qks inverts it", {
  d <- c(0.05, 0.2, 0.35, 0.6)
  # at a sample's own statistic, the exact p-value of ks.test is P(D_n >= d)
  x <- c(0.1, 0.45, 0.5, 0.8, 0.95)
  ref <- ks.test(x, "punif", exact = TRUE)
  expect_equal(pks(unname(ref$statistic), 5, lower.tail = FALSE), ref$p.value, tolerance = 1e-10)
  expect_equal(pks(d, 12) + pks(d, 12, lower.tail = FALSE), rep(1, 4), tolerance = 1e-14)
  # n = 1: D_1 = max(U, 1 - U), P(D_1 < d) = 2d - 1 on [1/2, 1]
  expect_equal(pks(c(0.3, 0.6, 0.9), 1), c(0, 0.2, 0.8), tolerance = 1e-13)
  expect_equal(qks(c(0.2, 0.8), 1), c(0.6, 0.9), tolerance = 1e-10)
  # the tail keeps its digits where 1 - P(D_n < d) is all rounding: n = 2, d >= 1/2:
  # P(D_2 >= d) = 2 (1 - d)^2
  expect_equal(pks(0.99999, 2, lower.tail = FALSE), 2e-10, tolerance = 1e-8)
  expect_equal(pks(0.99999, 2, lower.tail = FALSE, log.p = TRUE), log(2e-10), tolerance = 1e-8)
  expect_equal(qks(2e-10, 2, lower.tail = FALSE), 0.99999, tolerance = 1e-9)
  # vectorised over q and n, with NA passed through
  expect_equal(pks(c(0.3, NA, 0.9), c(1, 1, 1)), c(0, NA, 0.8), tolerance = 1e-13)
  expect_equal(pks(0.6, c(1, 2)), c(pks(0.6, 1), pks(0.6, 2)))
  expect_equal(pks(0.6, 1, log.p = TRUE), log(0.2), tolerance = 1e-13)
})
