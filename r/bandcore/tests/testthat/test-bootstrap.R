# The parametric bootstrap for estimated parameters against independent truths: the
# maximum-likelihood estimates and the statistic computed in R, and the p-value of the same
# bootstrap simulated in R with R's generators, within its Monte-Carlo error.

# D_n of x against the continuous F by its definition (R's ks.test), or of counts against a
# discrete F with the left limits F(x-) = F(x - 1) on the whole numbers.
continuous_statistic <- function(x, F, ...) unname(suppressWarnings(stats::ks.test(x, F, ...))$statistic)
count_statistic <- function(x, F) {
  v <- sort(unique(x))
  Fn <- ecdf(x)
  max(abs(Fn(v) - F(v)), abs(Fn(v - 1) - F(v - 1)))
}

test_that("the fit and the statistic are R's maximum-likelihood fit and D_n", {
  set.seed(21)
  x <- rnorm(30, 10, 2)
  r <- bootstrap.ks.test(x, "pnorm", B = 200)
  sigma <- sqrt(mean((x - mean(x))^2))
  expect_equal(r$estimate, c(mu = mean(x), sigma = sigma), tolerance = 1e-13)
  expect_equal(unname(r$statistic), continuous_statistic(x, "pnorm", mean(x), sigma), tolerance = 1e-13)
  counts <- rpois(40, 2.5)
  r <- bootstrap.ks.test(counts, ppois, B = 200)  # an R function passed unquoted
  expect_equal(r$estimate, c(lambda = mean(counts)), tolerance = 1e-14)
  expect_equal(unname(r$statistic), count_statistic(counts, function(t) ppois(t, mean(counts))), tolerance = 1e-13)
  trials <- rbinom(40, 8, 0.3)
  r <- bootstrap.ks.test(trials, "pbinom", size = 8, B = 200)
  expect_equal(r$estimate, c(p = mean(trials) / 8), tolerance = 1e-14)
  expect_identical(r$fit, sprintf("binomial:8,%.17g", mean(trials) / 8))
  waits <- rexp(25, 3)
  expect_equal(bootstrap.ks.test(waits, "exponential", B = 50)$estimate, c(rate = 1 / mean(waits)), tolerance = 1e-14)
})

test_that("the p-value is that of the bootstrap simulated in R, within its Monte-Carlo error", {
  set.seed(5)
  x <- rnorm(25)
  ours <- exact.ks.test(x, "pnorm", estimate = TRUE, B = 4000, seed = 3)
  d <- unname(ours$statistic)
  B <- 4000
  mle <- function(z) c(mean(z), sqrt(mean((z - mean(z))^2)))
  fit <- mle(x)
  replicates <- vapply(seq_len(B), function(b) {
    z <- rnorm(length(x), fit[1], fit[2])
    f <- mle(z)
    continuous_statistic(z, "pnorm", f[1], f[2])
  }, 0)
  simulated <- (1 + sum(replicates >= d * (1 - 1e-12))) / (B + 1)
  p <- (ours$p.value + simulated) / 2
  expect_lt(abs(ours$p.value - simulated), 4.5 * sqrt(p * (1 - p) * 2 / B))
  expect_equal(ours$standard.error, sqrt(ours$p.value * (1 - ours$p.value) / B), tolerance = 1e-12)
  expect_identical(ours$replicates, 4000L)
  expect_false(ours$exact)
  expect_match(ours$method, "Parametric bootstrap Kolmogorov-Smirnov test (normal fitted by maximum likelihood, B = 4000)",
               fixed = TRUE)
})

test_that("the same seed gives the same p-value, and exact.ks.test(estimate = TRUE) is bootstrap.ks.test", {
  x <- c(4.1, 5.3, 3.9, 4.8, 5.6, 4.4, 5.1, 4.9, 3.5, 5.0, 4.6, 5.2)
  a <- exact.ks.test(x, "pnorm", estimate = TRUE, B = 500, seed = 9)
  b <- bootstrap.ks.test(x, pnorm, B = 500, seed = 9, workers = 3)  # the result does not depend on threads
  expect_identical(a, b)
  expect_identical(bootstrap.ks.test(x, "normal", B = 500, seed = 9)$p.value, a$p.value)
})

test_that("bad calls of the bootstrap say what is wrong", {
  x <- c(4.1, 5.3, 3.9, 4.8, 5.6, 4.4, 5.1)
  expect_error(bootstrap.ks.test(x, "pnorm", statistic = "ad", B = 10), "unknown statistic 'ad'")
  expect_error(exact.ks.test(x, "pnorm", estimate = TRUE, exact = FALSE), "'exact' does not apply")
  expect_error(exact.ks.test(x, "pnorm", estimate = NA), "'estimate' must be TRUE or FALSE", fixed = TRUE)
  expect_error(exact.ks.test(x, "pnorm", 0, 1, estimate = TRUE), "pnorm: with estimate = TRUE the parameters are estimated")
  expect_error(bootstrap.ks.test(x, "pcauchy", B = 10), "cannot estimate the parameters of 'cauchy' (families:",
               fixed = TRUE)
  expect_error(bootstrap.ks.test(x, "pbinom", B = 10), "give the number of trials 'size' alone")
  expect_error(bootstrap.ks.test(x, "binomial", B = 10), "family binomial needs its fixed parameters: binomial:n",
               fixed = TRUE)
  expect_error(bootstrap.ks.test(x, function(t) pnorm(t, 5), B = 10), "give the family to fit by name")
  expect_error(bootstrap.ks.test(x, "pnorm", B = 0), "the number of bootstrap replicates must lie in 1 .. 10^7",
               fixed = TRUE)
  expect_error(bootstrap.ks.test(x, "pnorm", B = 2.5), "whole number")
  expect_error(bootstrap.ks.test(x, "pnorm", seed = -1), "the seed must be a whole number in [0, 2^64)", fixed = TRUE)
  expect_error(bootstrap.ks.test(x[1], "pnorm", B = 10), "estimating parameters needs at least two values")
  expect_error(bootstrap.ks.test(c(x, NA), "pnorm", B = 10, nan.policy = "raise"), "missing value")
  expect_error(bootstrap.ks.test(c(x, Inf), "pnorm", B = 10), "infinite values are refused", fixed = TRUE)
  expect_warning(with_na <- bootstrap.ks.test(c(x, NA), "pnorm", B = 10), "1 missing value")
  expect_identical(with_na$p.value, bootstrap.ks.test(x, "pnorm", B = 10)$p.value)
  expect_error(bootstrap.ks.test(x), "'y' is missing")
})

test_that("warpbreaks: the Poisson is rejected, the negative binomial (R's optim's fit) is not", {
  x <- warpbreaks$breaks
  poisson <- bootstrap.ks.test(x, ppois, B = 999, seed = 1, workers = 2)
  nb <- bootstrap.ks.test(x, pnbinom, B = 999, seed = 1, workers = 2)
  expect_equal(poisson$p.value, 1 / 1000)
  expect_gt(nb$p.value, 0.05)
  expect_identical(bootstrap.ks.test(x, "negative-binomial", B = 999, seed = 1)$p.value, nb$p.value)
  o <- optim(c(log(5), 0), function(z) -sum(dnbinom(x, size = exp(z[1]), prob = plogis(z[2]), log = TRUE)),
             control = list(reltol = 1e-15, maxit = 5000))
  expect_equal(nb$estimate, c(r = exp(o$par[1]), p = plogis(o$par[2])), tolerance = 1e-5)
  expect_equal(unname(nb$statistic), count_statistic(x, function(t) pnbinom(t, nb$estimate[[1]], nb$estimate[[2]])),
               tolerance = 1e-12)
})

test_that("gamma, Weibull and lognormal fits are those optim finds on R's densities", {
  x <- warpbreaks$breaks
  cases <- list(list("pgamma", function(p) dgamma(x, shape = p[1], scale = p[2], log = TRUE)),
                list("pweibull", function(p) dweibull(x, shape = p[1], scale = p[2], log = TRUE)),
                list("plnorm", function(p) dlnorm(x, meanlog = log(p[1]), sdlog = p[2], log = TRUE)))
  for (case in cases) {
    fit <- unname(suppressWarnings(bootstrap.ks.test(x, case[[1]], B = 10))$estimate)  # counts tie
    if (case[[1]] == "plnorm") fit[1] <- exp(fit[1])  # optim searches exp(meanlog), positive
    o <- optim(log(c(2, 10)), function(z) -sum(case[[2]](exp(z))), control = list(reltol = 1e-15, maxit = 5000))
    expect_equal(fit, exp(o$par), tolerance = 1e-5, label = case[[1]])
  }
})

test_that("a rounded family is fitted on its grid, with the names of its parameters", {
  set.seed(4)
  x <- round(rnorm(60, 10, 0.3), 1)
  r <- bootstrap.ks.test(x, "round:0.1:normal", B = 200)
  expect_match(r$fit, "^round:0.1:normal:")
  expect_named(r$estimate, c("mu", "sigma"))
  # The grid's fit shrinks the deviation by about Sheppard's correction, H^2 / 12.
  expect_equal(r$estimate[["sigma"]]^2, mean((x - mean(x))^2) - 0.1^2 / 12, tolerance = 1e-3)
  expect_error(bootstrap.ks.test(x, "round:0.5:normal", B = 10), "is not a multiple of the step 0.5")
  expect_error(bootstrap.ks.test(c(1, 2.5), pnbinom, B = 10), "whole numbers >= 0")
})

# The bootstrap said nothing of ties against a continuous fit, which exact.ks.test and the
# command line name; R's ks.test warns of them too.
test_that("the bootstrap names ties against a continuous fit, and only then", {
  tied <- round(c(9.7, 10.2, 10.1, 9.9, 10.4, 10.0, 9.8, 10.3, 10.6, 9.5), 0)
  expect_warning(r <- bootstrap.ks.test(tied, "pnorm", B = 50), "ties have probability 0")
  expect_length(r$warnings, 1L)
  expect_warning(bootstrap.ks.test(tied, "pnorm", statistic = "hc", alternative = "less", B = 20),
                 "ties have probability 0")
  expect_warning(exact.ks.test(tied, "pnorm", estimate = TRUE, B = 50), "ties have probability 0")
  expect_silent(r <- bootstrap.ks.test(c(1, 2, 2, 3, 3, 3, 4, 5), "ppois", B = 50))
  expect_length(r$warnings, 0L)
})

# Every statistic and side: T is the exact test's on the fitted F, the p-value the library's
# (the same as bandprob's and Python's for the same seed).
test_that("the bootstrap of every statistic and side measures as the plain tests", {
  counts <- c(3, 0, 2, 5, 1, 1, 4, 2, 2, 7, 0, 3, 1, 2, 6, 2, 3, 1, 0, 4)
  less <- bootstrap.ks.test(counts, "pgeom", alternative = "less", B = 300, seed = 4, workers = 2)
  expect_identical(names(less$statistic), "D^-")
  fixed <- exact.ks.test(counts, "pgeom", prob = less$estimate[["p"]], alternative = "less")
  expect_equal(unname(less$statistic), unname(fixed$statistic), tolerance = 1e-14)
  expect_identical(less$estimate[["p"]], 1 / (1 + mean(counts)))
  bj <- bootstrap.ks.test(counts, "ppois", statistic = "bj", B = 300, seed = 4)
  plain <- exact.sup.test(counts, "ppois", lambda = mean(counts), statistic = "bj")
  expect_equal(unname(bj$statistic), unname(plain$statistic), tolerance = 1e-14)
  expect_identical(unname(bj$range), c(0, 1))
  expect_identical(exact.ks.test(counts, "ppois", estimate = TRUE, alternative = "greater", B = 300, seed = 4)$p.value,
                   bootstrap.ks.test(counts, "ppois", alternative = "greater", B = 300, seed = 4)$p.value)
})
