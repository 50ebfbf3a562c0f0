# The one-sample test of counted data: the expanded sample's test to the last bit, from a
# table or from values with counts; a billion values of a two-atom F against its binomial tail.

test_that("ks.counts is the test of the expanded sample", {
  values <- c(0, 1, 2, 3, 4, 5, 6, 9)
  counts <- c(4, 14, 22, 20, 18, 9, 5, 1)
  x <- rep(values, counts)
  for (alternative in c("two.sided", "less", "greater")) {
    a <- ks.counts(table(x), "ppois", 3, alternative = alternative)
    b <- ks.counts(values, "ppois", 3, counts = counts, alternative = alternative)
    e <- exact.ks.test(x, "ppois", 3, alternative = alternative)
    expect_identical(unname(a$statistic), unname(e$statistic))
    expect_identical(a$p.value, e$p.value)
    expect_identical(b$p.value, e$p.value)
  }
  expect_error(ks.counts(values, "ppois", 3, counts = c(counts[-1], -1)), "negative")
  expect_error(ks.counts(values, "ppois", 3, counts = counts + 0.5), "whole number")
  expect_error(ks.counts(values, "ppois", 3), "table")
})

test_that("a billion counted values of a two-atom F have the binomial tail's p-value", {
  n <- 1e9
  at_zero <- 750000000 - 31234
  r <- ks.counts(c(0, 1), bandcore_distribution("bernoulli:0.25"), counts = c(at_zero, n - at_zero),
                 alternative = "less")
  # P(N <= at_zero) for N ~ Binomial(n, 0.75): R's pbinom (Loader's algorithm) at this size.
  expect_equal(r$p.value, pbinom(at_zero, n, 0.75), tolerance = 1e-12)
})
