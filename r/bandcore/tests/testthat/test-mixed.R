# A mixed F: a jump of 1/2 at 0, linear to 0.7 at 1/2 and to 0.8 at 1, a jump of 0.2 at 1.
mix <- function() mixed_distribution(jumps = data.frame(location = c(0, 1), bottom = c(0, 0.8), top = c(0.5, 1)),
                                     points = data.frame(x = 0.5, F = 0.7))
F_r <- function(x) ifelse(x < 0, 0, ifelse(x >= 1, 1, ifelse(x < 0.5, 0.5 + 0.4 * x, 0.6 + 0.2 * x)))
F_left <- function(x) ifelse(x <= 0, 0, ifelse(x > 1, 1, ifelse(x < 0.5, 0.5 + 0.4 * x, 0.6 + 0.2 * x)))
quantile_r <- function(u) ifelse(u < 0.5, 0, ifelse(u < 0.7, (u - 0.5) * 2.5, ifelse(u < 0.8, 0.5 + (u - 0.7) * 5, 1)))

# D_n from its definition: F_n is constant between sample values while F rises, so the
# supremum is met at the sample values or just left of them.
statistic_r <- function(x) {
  s <- sort(unique(x))
  n <- length(x)
  above <- vapply(s, function(v) sum(x <= v), 0) / n
  below <- vapply(s, function(v) sum(x < v), 0) / n
  max(abs(above - F_r(s)), abs(below - F_left(s)))
}

test_that("the law of D_n on a mixed F agrees with simulation within 5 standard errors", {
  set.seed(7)
  n <- 12
  runs <- 20000
  d <- replicate(runs, statistic_r(quantile_r(runif(n))))
  for (d0 in c(0.2, 0.3, 0.42)) {
    hits <- mean(d >= d0 - 1e-12)
    exact <- pks(d0, n, mix(), lower.tail = FALSE)
    expect_lt(abs(hits - exact), 5 * sqrt(exact * (1 - exact) / runs))
  }
})

test_that("the statistic on a mixed F is the one of the definition", {
  set.seed(8)
  for (i in 1:20) {
    x <- quantile_r(runif(15))
    res <- exact.ks.test(x, mix())
    expect_equal(unname(res$statistic), statistic_r(x), tolerance = 1e-12)
    expect_match(res$method, "mixed F")
  }
})
