# ell.band and sbc.test: the band against the chain of the counts written here (exact for
# small n), the SBC p-values as exact.sup.test's with statistic "ell", bandprob's numbers.

binomial_tails <- function(n, k, u) c(pbinom(k, n, u), pbinom(k - 1, n, u, lower.tail = FALSE))

chain_coverage <- function(n, u, lower, upper) {
  p <- c(1, rep(0, n))  # P(count = c), c = 0 .. n
  previous <- 0
  for (j in seq_along(u)) {
    step <- (u[j] - previous) / (1 - previous)
    nxt <- rep(0, n + 1)
    for (c in 0:n) if (p[c + 1] > 0) {
      d <- 0:(n - c)
      nxt[c + d + 1] <- nxt[c + d + 1] + p[c + 1] * dbinom(d, n - c, step)
    }
    keep <- (0:n) >= lower[j] & (0:n) <= upper[j]
    p <- nxt * keep
    previous <- u[j]
  }
  sum(p)
}

test_that("the band is the largest level whose band covers, by the chain of the counts", {
  for (case in list(c(8, 3, 0.1), c(12, 5, 0.05))) {
    n <- case[1]; K <- case[2]; alpha <- case[3]
    b <- ell.band(n, K, alpha = alpha)
    expect_equal(b$u, (1:K) / (K + 1))
    level <- attr(b, "gamma") * (1 - 1e-9)
    lower <- sapply(b$u, function(u) min(which(2 * pbinom(0:n, n, u) >= level)) - 1)
    upper <- sapply(b$u, function(u) max(which(2 * pbinom(-1:(n - 1), n, u, lower.tail = FALSE) >= level)) - 1)
    expect_equal(b$lower, lower)
    expect_equal(b$upper, upper)
    expect_equal(attr(b, "coverage"), chain_coverage(n, b$u, lower, upper), tolerance = 1e-12)
    expect_gte(attr(b, "coverage"), 1 - alpha)
    expect_lt(attr(b, "coverage_above"), 1 - alpha)
    expect_equal(b$difference_upper, b$upper / n - b$u)
  }
  expect_equal(attr(ell.band(30, "binomial:4,0.3"), "gamma"), attr(ell.band(30, "pbinom", size = 4, prob = 0.3), "gamma"))
  expect_error(ell.band(10, c(0.5, 1.5)), "the points must be values of F in [0, 1]", fixed = TRUE)
})

test_that("sbc.test is the ell test of each parameter, and its ECDFs leave the band when p <= alpha", {
  set.seed(3)
  ranks <- cbind(a = sample(0:9, 60, replace = TRUE), b = pmin(9, sample(0:9, 60, replace = TRUE) + 2))
  s <- sbc.test(ranks, 9, workers = 2)
  for (j in 1:2) {
    test <- exact.sup.test(ranks[, j], bandcore_distribution("discrete-uniform:0,9"), statistic = "ell")
    expect_equal(s$parameters$p.value[j], test$p.value)
    expect_equal(unname(s$parameters$statistic[j]), unname(test$statistic))
    expect_equal(unname(s$counts[j, ]), sapply(0:9, function(k) sum(ranks[, j] <= k)))
  }
  outside <- apply(s$counts, 1, function(c) any(c < s$band$lower | c > s$band$upper))
  expect_equal(unname(outside), s$parameters$p.value <= 0.05)
  expect_error(sbc.test(c(0, 1, 12), 9), "not a whole number in 0 .. 9")
  pdf(NULL)
  plot(s)
  plot(s$band, counts = s$counts, plot_diff = FALSE)
  dev.off()
})

test_that("bandprob gives the same band", {
  bandprob <- Sys.getenv("BANDCORE_BANDPROB")
  skip_if(bandprob == "" || !file.exists(bandprob), "bandprob is not built")
  out <- system2(bandprob, c("ellband", "25", "0.1", "--points", "6"), stdout = TRUE)
  gamma <- as.numeric(sub("^pointwise level gamma: ", "", grep("^pointwise level gamma", out, value = TRUE)))
  expect_identical(gamma, attr(ell.band(25, 6, alpha = 0.1), "gamma"))
})

test_that("ell2.test is the share of labellings at least as extreme", {
  pooled <- c(1, 2, 2, 3, 4, 4, 5, 6)
  M <- 8; m <- 3
  statistic <- function(is_x) {
    a <- cumsum(is_x)
    ends <- which(c(diff(pooled) != 0, TRUE))
    max(sapply(ends, function(N) {
      at_most <- phyper(a[N], m, M - m, N)
      at_least <- phyper(a[N] - 1, m, M - m, N, lower.tail = FALSE)
      -log(2 * min(at_most, at_least))
    }))
  }
  labellings <- combn(M, m)
  values <- apply(labellings, 2, function(chosen) statistic(seq_len(M) %in% chosen))
  for (j in seq(1, ncol(labellings), by = 6)) {
    is_x <- seq_len(M) %in% labellings[, j]
    test <- ell2.test(pooled[is_x], pooled[!is_x])
    expect_equal(unname(test$statistic), values[j], tolerance = 1e-12)
    expect_equal(test$p.value, mean(values >= values[j] - 1e-9), tolerance = 1e-12)
  }
})

test_that("the Q-Q band holds each order statistic within F^-1 of Beta quantiles at its level", {
  n <- 40
  b <- ell.qq.band(n, "pnorm", mean = 1, sd = 2, alpha = 0.1)
  expect_s3_class(b, "data.frame")
  expect_equal(nrow(b), n)
  expect_equal(attr(b, "coverage"), 0.9, tolerance = 1e-11)
  g <- attr(b, "gamma")
  i <- seq_len(n)
  expect_equal(b$probability_lower, qbeta(g / 2, i, n - i + 1), tolerance = 1e-9)
  expect_equal(b$probability_upper, qbeta(g / 2, i, n - i + 1, lower.tail = FALSE), tolerance = 1e-9)
  expect_equal(b$lower, qnorm(b$probability_lower, 1, 2), tolerance = 1e-9)
  expect_equal(b$theoretical, qnorm((i - 0.5) / n, 1, 2), tolerance = 1e-12)
  expect_error(ell.qq.band(10, "ppois", lambda = 2), "the Q-Q band needs a continuous F", fixed = TRUE)
})
