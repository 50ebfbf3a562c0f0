# The parametric bootstrap with the library's fits, against R's own maximum likelihood.

test_that("ks.bootstrap rejects the Poisson for warpbreaks but not the negative binomial", {
  x <- warpbreaks$breaks
  poisson <- ks.bootstrap(x, "poisson", replicates = 999, seed = 1, workers = 2)
  nb <- ks.bootstrap(x, "negative-binomial", replicates = 999, seed = 1, workers = 2)
  expect_s3_class(nb, "htest")
  expect_equal(poisson$p.value, 1 / 1000)
  expect_gt(nb$p.value, 0.05)
  # The same seed gives the same p-value whatever the workers.
  expect_identical(ks.bootstrap(x, "negative-binomial", replicates = 999, seed = 1, workers = 1)$p.value, nb$p.value)
  # R's optim on dnbinom's log-likelihood finds the same maximum.
  o <- optim(c(log(5), 0), function(z) -sum(dnbinom(x, size = exp(z[1]), prob = plogis(z[2]), log = TRUE)),
             control = list(reltol = 1e-15, maxit = 5000))
  expect_equal(nb$estimate, c(exp(o$par[1]), plogis(o$par[2])), tolerance = 1e-5)
  expect_match(nb$fit, "^negative-binomial:")
  # The statistic is the exact test's against the fitted F.
  expect_equal(unname(nb$statistic), unname(exact.ks.test(x, bandcore_distribution(nb$fit))$statistic), tolerance = 1e-14)
})

test_that("gamma and Weibull fits agree with optim on R's densities", {
  x <- warpbreaks$breaks
  for (case in list(list("gamma", function(p) dgamma(x, shape = p[1], scale = p[2], log = TRUE)),
                    list("weibull", function(p) dweibull(x, shape = p[1], scale = p[2], log = TRUE)))) {
    fit <- ks.bootstrap(x, case[[1]], replicates = 10)
    o <- optim(log(c(2, 10)), function(z) -sum(case[[2]](exp(z))), control = list(reltol = 1e-15, maxit = 5000))
    expect_equal(fit$estimate, exp(o$par), tolerance = 1e-5, label = case[[1]])
  }
})

test_that("a rounded family is fitted on its grid, and faults are named", {
  set.seed(4)
  x <- round(rnorm(60, 10, 0.3), 1)
  r <- ks.bootstrap(x, "round:0.1:normal", replicates = 200)
  expect_match(r$fit, "^round:0.1:normal:")
  expect_error(ks.bootstrap(x, "round:0.5:normal", replicates = 10), "is not a multiple of the step 0.5")
  expect_error(ks.bootstrap(c(1, 2.5), "negative-binomial", replicates = 10), "whole numbers >= 0")
  expect_error(ks.bootstrap(x, "cauchy"), "cannot estimate the parameters of 'cauchy'")
  expect_error(ks.bootstrap(x, "normal", seed = -1), "seed must be a whole number")
})
