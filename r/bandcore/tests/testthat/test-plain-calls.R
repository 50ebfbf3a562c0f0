# What a plain call does with ordinary input: a discrete F given as a function, missing values,
# counts far in a tail. Each of these gave a silent wrong answer or a false warning before.

test_that("a discrete F given as a function is not taken as continuous", {
  # exact.ks.test(x, ppois, 4) used to test against a continuous F (p = 0.01746 for a sample
  # whose exact p-value is 0.4414).
  x <- c(6, 1, 1, 5, 3, 5, 7, 3, 3, 5, 3, 2, 7, 2, 5, 3, 2, 2, 8, 7)
  exact <- exact.ks.test(x, bandcore_distribution("poisson:4"))
  for (res in list(exact.ks.test(x, ppois, 4), exact.ks.test(x, ppois, lambda = 4),
                   exact.ks.test(x, function(q) ppois(q, 4)))) {
    expect_equal(unname(res$statistic), unname(exact$statistic), tolerance = 1e-15)
    expect_equal(res$p.value, exact$p.value, tolerance = 1e-12)
    expect_match(res$method, "discrete F")
  }
  # The registry's families through R's functions, named as R names their parameters.
  expect_equal(exact.ks.test(x, pnbinom, size = 3, mu = 4)$p.value,
               exact.ks.test(x, bandcore_distribution(sprintf("negative-binomial:3,%.17g", 3 / 7)))$p.value)
  expect_equal(exact.ks.test(x, phyper, 20, 30, 10)$p.value,
               exact.ks.test(x, bandcore_distribution("hypergeometric:50,20,10"))$p.value)
  expect_equal(exact.ks.test(c(0.2, 1.5), pnorm, 1, 2)$p.value,
               exact.ks.test(c(0.2, 1.5), bandcore_distribution("normal:1,2"))$p.value)
  # A function that jumps off the whole numbers: refused, saying how to pass a discrete F.
  expect_error(exact.ks.test(x + 0.5, function(q) ppois(q - 0.5, 4)),
               "jumps off the whole numbers.*discrete_distribution\\(atoms, probs\\)")
})

test_that("missing values follow nan.policy, the library's one policy", {
  x <- c(0.1, NA, 0.7, 0.35)
  clean <- exact.ks.test(c(0.1, 0.7, 0.35), "punif")
  expect_warning(res <- exact.ks.test(x, "punif"), "^1 missing value \\(NaN or NA\\) dropped$")
  expect_equal(res$p.value, clean$p.value)
  expect_equal(suppressWarnings(exact.ks.test(c(0.1, NaN, 0.7, 0.35), "punif"))$p.value, clean$p.value)
  expect_error(exact.ks.test(x, "punif", nan.policy = "raise"), "the sample holds 1 missing value (NaN or NA)",
               fixed = TRUE)
  expect_true(is.na(exact.ks.test(x, "punif", nan.policy = "propagate")$p.value))
  expect_error(exact.ks.test(x, "punif", nan.policy = "drop"))
})

test_that("counts far in a family's tail lie in its support", {
  # 100 under Poisson(33) (P = 3.5e-21, beyond the atoms listed) used to warn "outside the support".
  expect_warning(res <- exact.ks.test(c(30, 31, 35, 100), ppois, 33), NA)
  expect_length(res$warnings, 0)
  expect_warning(exact.ks.test(c(30, 31, 35, 100.5), ppois, 33), "on no atom")
})
