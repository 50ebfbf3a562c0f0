# ks.test's and R's p/q conventions: exact = FALSE against stats::ks.test's limiting law (an
# independent implementation), the fields an htest consumer reads, and pks/qks off the range
# of the statistic and under R's recycling.

# What broom::tidy.htest and print.htest read of an htest: one number each for the statistic
# and the p-value, one string each for the method, the alternative and the data.
tidy_like <- function(h) {
  stopifnot(inherits(h, "htest"))
  for (field in c("statistic", "p.value")) stopifnot(is.numeric(h[[field]]), length(h[[field]]) == 1L)
  for (field in c("method", "alternative", "data.name")) stopifnot(is.character(h[[field]]), length(h[[field]]) == 1L)
  stopifnot(is.logical(h$exact), length(h$exact) == 1L, !is.na(h$exact))
  data.frame(statistic = unname(h$statistic), p.value = h$p.value, method = h$method,
             alternative = h$alternative, stringsAsFactors = FALSE)
}

test_that("exact = FALSE gives stats::ks.test's asymptotic p-values, one and two samples", {
  set.seed(3)
  x <- rnorm(60, 0.25)
  y <- rexp(45)
  for (a in c("two.sided", "less", "greater")) {
    ours <- exact.ks.test(x, "pnorm", alternative = a, exact = FALSE)
    ref <- stats::ks.test(x, "pnorm", alternative = a, exact = FALSE)
    expect_equal(ours$p.value, ref$p.value, tolerance = 1e-6)  # ks.test sums to tol = 1e-6
    expect_equal(ours$statistic, ref$statistic, tolerance = 1e-14)
    expect_identical(ours$alternative, ref$alternative)
    expect_false(ours$exact)
    expect_match(ours$method, "^Asymptotic one-sample Kolmogorov-Smirnov test \\(continuous F\\); exact = FALSE")
    two <- exact.ks.test(x, y, alternative = a, exact = FALSE)
    ref2 <- stats::ks.test(x, y, alternative = a, exact = FALSE)
    expect_equal(two$p.value, ref2$p.value, tolerance = 1e-6)
    expect_equal(two$statistic, ref2$statistic, tolerance = 1e-14)
    expect_false(two$exact)
    expect_match(two$method, "^Asymptotic two-sample Kolmogorov-Smirnov test; exact = FALSE")
  }
  # NULL and TRUE are the exact test
  expect_identical(exact.ks.test(x, "pnorm", exact = NULL), exact.ks.test(x, "pnorm"))
  expect_identical(exact.ks.test(x, "pnorm", exact = TRUE), exact.ks.test(x, "pnorm"))
  expect_true(exact.ks.test(x, y)$exact)
  # an F with jumps: the law of a continuous F, said to be conservative
  counts <- c(3, 4, 4, 5, 2, 6, 4, 3, 8, 5, 4, 2, 3, 5, 4, 7, 3, 4, 5, 4)
  limit <- exact.ks.test(counts, "ppois", 4, exact = FALSE)
  expect_match(limit$method, "(discrete F); exact = FALSE: the p-value of the limiting law, conservative", fixed = TRUE)
  expect_gt(limit$p.value, exact.ks.test(counts, "ppois", 4)$p.value)
  expect_warning(tied <- exact.ks.test(c(1, 2, 2, 3), c(2, 3, 4, 4, 5), exact = FALSE), "conservative")
  expect_match(tied$method, "conservative with ties")
  expect_error(exact.ks.test(x, "pnorm", exact = NA), "'exact' must be NULL, TRUE or FALSE", fixed = TRUE)
  expect_error(exact.ks.test(x, "pnorm", exact = "yes"), "'exact' must be NULL, TRUE or FALSE", fixed = TRUE)
})

test_that("every htest keeps the standard fields, with location and sign besides", {
  x <- c(0.61, 0.29, 0.06, 0.59, -1.73, -0.74, 0.51, -0.56, 0.39, 1.64, 0.05, -0.06, 0.64, -0.82, 0.37)
  y <- c(1.77, 0.15, 0.54, 2.1, 1.33, 0.19, 1.11, 0.62)
  tests <- list(one = exact.ks.test(x, "pnorm"), asymptotic = exact.ks.test(x, "pnorm", exact = FALSE),
                two = exact.ks.test(x, y), two_asymptotic = exact.ks.test(x, y, exact = FALSE),
                counts = ks2.counts(1:3, c(2, 3, 1), c(0, 2, 4)),
                formula = exact.ks.test(v ~ g, data.frame(v = c(x, y), g = rep(1:2, c(15, 8)))),
                bootstrap = bootstrap.ks.test(x, "pnorm", B = 99))
  for (name in names(tests)) {
    h <- tests[[name]]
    row <- tidy_like(h)
    expect_true(row$p.value >= 0 && row$p.value <= 1, label = name)
    expect_identical(names(h)[1:6], c("statistic", "p.value", "alternative", "method", "data.name", "exact"),
                     label = name)
    if (name != "bootstrap") expect_true(all(c("location", "sign") %in% names(h)), label = name)
  }
  expect_identical(tests$two$data.name, "x and y")
  # F_x - F_y is largest at 0.61: 13/15 - 3/8
  expect_equal(unname(tests$two$statistic), 13 / 15 - 3 / 8, tolerance = 1e-14)
  expect_identical(tests$two$location, 0.61)
  expect_identical(tests$two$sign, 1L)
})

test_that("pks and qks follow R's p/q rules off the range of the statistic and in recycling", {
  # D_n lies in [0, 1]: P(D_n < q) is 0 below 0 and 1 above 1, for any F; logs accordingly
  expect_identical(pks(-0.1, 10), 0)
  expect_identical(pks(-0.1, 10, lower.tail = FALSE), 1)
  expect_identical(pks(-0.1, 10, log.p = TRUE), -Inf)
  expect_identical(pks(-0.1, 10, lower.tail = FALSE, log.p = TRUE), 0)
  expect_identical(pks(c(-Inf, 1.5, Inf), 10, "ppois", 3), c(0, 1, 1))
  expect_identical(pks(-2, 10, "pbinom", 4, 0.3, alternative = "greater", lower.tail = FALSE), 1)
  expect_identical(pks(0, 0, lower.tail = FALSE), 1)  # D_0 = 0
  expect_identical(pks(0.2, 0), 1)
  expect_true(is.nan(pks(NaN, 10)))
  # recycling: the longer argument's length and attributes; an empty one gives numeric(0)
  expect_identical(pks(numeric(), 1:3), numeric())
  expect_identical(pks(0.3, integer()), numeric())
  expect_equal(pks(0.3, 1:4), c(pks(0.3, 1), pks(0.3, 2), pks(0.3, 3), pks(0.3, 4)))
  q <- matrix(c(-1, 0.2, 0.5, 2), 2, dimnames = list(c("a", "b"), NULL))
  expect_identical(dim(pks(q, 10)), c(2L, 2L))
  expect_identical(dimnames(pks(q, 10)), dimnames(q))
  expect_identical(names(pks(c(lo = 0.1, hi = 0.4), 10)), c("lo", "hi"))
  expect_identical(names(pks(0.2, c(small = 5, large = 50))), c("small", "large"))
  expect_identical(names(qks(c(a = 0.5), 10)), "a")
  # the distribution's parameters recycle too, as in ppois(q, lambda = 1:3): one law per value
  lambdas <- c(1, 3, 1, 5)
  expect_identical(pks(0.25, 20, "ppois", lambda = lambdas, lower.tail = FALSE),
                   vapply(lambdas, function(l) pks(0.25, 20, "ppois", l, lower.tail = FALSE), 0))
  expect_identical(qks(0.05, c(10, 20), "pbinom", 4, c(0.3, 0.5), lower.tail = FALSE),
                   c(qks(0.05, 10, "pbinom", 4, 0.3, lower.tail = FALSE), qks(0.05, 20, "pbinom", 4, 0.5, lower.tail = FALSE)))
  expect_identical(pks(0.2, 10, "ppois", numeric()), numeric())
  # qks: a p outside [0, 1] is NaN with a warning (also as a log), NA stays NA
  expect_warning(expect_identical(qks(c(-0.1, 1.1, NA), 10), c(NaN, NaN, NA_real_)), "NaNs produced")
  expect_warning(expect_true(is.nan(qks(0.1, 10, log.p = TRUE))), "NaNs produced")
  expect_equal(qks(c(0, 1), 10), c(1 / 20, 1))  # the smallest value D_n takes, 1/(2n), and the largest
  # log.p: the lower tail near 1 keeps its digits as the upper one
  expect_equal(qks(log1p(-1e-12), 20, log.p = TRUE), qks(1e-12, 20, lower.tail = FALSE), tolerance = 1e-12)
  expect_equal(qks(log(0.3), 20, log.p = TRUE), qks(0.3, 20), tolerance = 1e-12)
  expect_equal(qks(log(0.05), 20, "ppois", 3, lower.tail = FALSE, log.p = TRUE),
               qks(0.05, 20, "ppois", 3, lower.tail = FALSE))
})
