# exact.sup.test against independent truths: exact enumeration of a discrete law, and KS where
# a statistic is a function of D_n.

divergence <- function(x, y) {
  (if (x > 0) x * log(x / y) else 0) + (if (x < 1) (1 - x) * log((1 - x) / (1 - y)) else 0)
}

test_that("Berk-Jones p-values match exact enumeration for a discrete F", {
  n <- 5
  atoms <- 0:3
  mass <- dbinom(atoms, 3, 0.35)
  tops <- pbinom(atoms, 3, 0.35)
  grid <- expand.grid(rep(list(0:n), 4))
  grid <- grid[rowSums(grid) == n, ]
  value <- apply(grid, 1, function(counts) max(0, mapply(divergence, cumsum(counts) / n, tops)))
  probability <- apply(grid, 1, function(counts) dmultinom(counts, prob = mass))
  for (row in c(1, 9, 23, 40)) {
    counts <- unlist(grid[row, ])
    test <- exact.sup.test(rep(atoms, counts), "pbinom", 3, 0.35, statistic = "bj")
    expect_equal(unname(test$statistic), value[[row]], tolerance = 1e-12)
    expect_equal(test$p.value, sum(probability[value >= value[[row]] * (1 - 1e-12)]), tolerance = 1e-11)
  }
})

test_that("M+ on a Bernoulli F gives the one-sided KS p-value", {
  x <- c(0, 0, 0, 0, 0, 1, 1, 1, 1, 1)
  bj <- exact.sup.test(x, "pbinom", 1, 0.7, statistic = "bj", alternative = "greater")
  ks <- exact.ks.test(x, "pbinom", 1, 0.7, alternative = "greater")
  expect_equal(bj$p.value, ks$p.value, tolerance = 1e-13)
  expect_s3_class(bj, "htest")
  expect_equal(names(bj$statistic), "bj+")  # the library's name, as bandprob's and Python's
})

test_that("a continuous F given as a function and as a name agree, and bad input is refused", {
  x <- c(-1.3, -0.2, 0.1, 0.4, 0.45, 0.9, 1.7, 2.2)
  by_name <- exact.sup.test(x, "pnorm", statistic = "hc", alternative = "greater")
  by_function <- exact.sup.test(x, function(q) pnorm(q), statistic = "hc", alternative = "greater")
  expect_equal(by_name$p.value, by_function$p.value, tolerance = 1e-14)
  expect_equal(unname(by_name$range), c(1 / 8, 1 / 2))
  expect_error(exact.sup.test(x, "pnorm", statistic = "hc", range = c(0, 0.5)), "reaches F = 0")
  # The library's rule on a range's length, as Python's.
  expect_error(exact.sup.test(x, "pnorm", range = 0.5), "the range must be two numbers, a and b .*1 was given")
  expect_error(exact.sup.test(x, "pnorm", range = c(0.1, 0.5, 0.9)), "3 were given")
  expect_error(exact.sup.test(x, "pnorm", range = "a"), "'range' must be NULL or c\\(a, b\\)")
  expect_error(exact.sup.test(x, c(1, 2, 3)), "no two-sample form")
})

test_that("missing values follow the library's policy, and a discrete F given as a function is its step function", {
  x <- c(0.1, 0.35, NA, 0.6, 0.8)
  expect_warning(omitted <- exact.sup.test(x, "punif"), "1 missing value")
  expect_identical(omitted$p.value, exact.sup.test(x[!is.na(x)], "punif")$p.value)
  expect_error(exact.sup.test(x, "punif", nan.policy = "raise"), "missing value")
  expect_true(is.na(exact.sup.test(x, "punif", nan.policy = "propagate")$p.value))
  expect_error(exact.sup.test(c(0.1, Inf), "punif"), "infinite values are refused", fixed = TRUE)
  counts <- c(3, 4, 4, 5, 2, 6, 1, 4)
  expect_equal(exact.sup.test(counts, ppois, 4)$p.value, exact.sup.test(counts, "ppois", 4)$p.value,
               tolerance = 1e-12)
  expect_equal(exact.sup.test(counts, function(q) ppois(q, 4))$p.value, exact.sup.test(counts, "ppois", 4)$p.value,
               tolerance = 1e-12)
})

test_that("bandcore_statistics() is the library's list, and each sup statistic is a test", {
  s <- bandcore_statistics()
  expect_identical(s$name[1], "ks")
  expect_false(s$sup[1])
  x <- c(0.05, 0.3, 0.42, 0.7, 0.9)
  for (name in s$name[s$sup]) {
    res <- exact.sup.test(x, "punif", statistic = name, alternative = "greater")
    expect_identical(names(res$statistic), paste0(name, "+"))
    expect_match(res$method, s$title[s$name == name], fixed = TRUE)
  }
})
