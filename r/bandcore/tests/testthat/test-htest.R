# One htest for every test: the same fields, the library's warnings and its underflow sentence
# as R warnings, and what broom's tidy() and glance() make of it.

x <- c(0.61, 0.29, 0.06, 0.59, -1.73, -0.74, 0.51, -0.56, 0.39, 1.64, 0.05, -0.06, 0.64, -0.82, 0.37)
y <- c(1.77, 0.15, 0.54, 2.1, 1.33, 0.19, 1.11, 0.62)
ranks <- cbind(a = c(0, 3, 5, 7, 9, 2, 4, 6, 8, 1, 5, 5), b = c(9, 9, 8, 9, 7, 9, 8, 9, 9, 6, 9, 8))

every_test <- function() {
  sbc <- sbc.test(ranks, 9)
  list(one = exact.ks.test(x, "pnorm"), asymptotic = exact.ks.test(x, "pnorm", exact = FALSE),
       greater = exact.ks.test(x, "pnorm", alternative = "greater"),
       two = exact.ks.test(x, y), two_less = exact.ks.test(x, y, alternative = "less"),
       counts = ks.counts(table(c(1, 2, 2, 3, 5)), "ppois", 2), counts2 = ks2.counts(1:3, c(2, 3, 1), c(0, 2, 4)),
       formula = exact.ks.test(v ~ g, data.frame(v = c(x, y), g = rep(1:2, c(15, 8)))),
       sup = exact.sup.test(x, "pnorm", statistic = "hc"), ell = exact.sup.test(x, "pnorm", statistic = "ell"),
       ell2 = ell2.test(x, y), sbc = sbc$tests$a, bootstrap = bootstrap.ks.test(x, "pnorm", B = 99),
       estimate = exact.ks.test(x, "pnorm", estimate = TRUE, B = 99),
       propagate = suppressWarnings(exact.ks.test(c(x, NA), "pnorm", nan.policy = "propagate")),
       propagate_sup = exact.sup.test(c(x, NA), "pnorm", nan.policy = "propagate"))
}

common <- c("statistic", "p.value", "alternative", "method", "data.name", "exact", "location", "sign", "underflow",
            "warnings")

test_that("every test gives an htest with the same fields", {
  for (name in names(tests <- every_test())) {
    h <- tests[[name]]
    expect_s3_class(h, "htest")
    expect_true(all(common %in% names(h)), label = name)
    expect_identical(names(h)[1:6], common[1:6], label = name)
    expect_length(h$statistic, 1L)
    expect_false(is.null(names(h$statistic)), label = name)
    expect_length(h$p.value, 1L)
    expect_type(h$warnings, "character")
    expect_identical(h$underflow, FALSE, label = name)
    expect_output(print(h), "alternative hypothesis", label = name)
  }
  # The sbc test's htests are the ell test of each parameter's ranks, with its p-value.
  s <- sbc.test(ranks, 9)
  expect_identical(names(s$tests), c("a", "b"))
  expect_identical(vapply(s$tests, `[[`, 0, "p.value"), setNames(s$parameters$p.value, c("a", "b")))
})

test_that("the library's warnings are R warnings and the result's, once each", {
  tied <- c(0.2, 0.2, 0.5, 0.9)
  caught <- character()
  h <- withCallingHandlers(exact.ks.test(tied, "punif"), warning = function(w) {
    caught <<- c(caught, conditionMessage(w))
    invokeRestart("muffleWarning")
  })
  expect_length(h$warnings, 1L)
  expect_match(h$warnings, "tie")
  expect_identical(caught, h$warnings)
  # An R function taken as continuous adds how to pass an F with jumps, after the library's.
  expect_warning(expect_warning(f <- exact.ks.test(tied, function(q) punif(q)), "tie"), "if F has jumps")
  expect_identical(length(f$warnings), 2L)
  # The bootstrap's ties against a continuous fit, as the exact test's.
  expect_warning(b <- bootstrap.ks.test(c(x, x[1:3]), "pnorm", B = 19), "tie")
  expect_length(b$warnings, 1L)
})

test_that("a p-value below the smallest normal double is 0 with the library's sentence", {
  notice <- "the p-value is below the smallest normal double (2.2e-308) and is reported as 0"
  far <- 1 - seq_len(1200) * 1e-7  # D_n near 1 for n = 1200 under U(0, 1): P ~ 1e-4800
  cases <- list(ks = function() exact.ks.test(far, "punif"),
                ks_less = function() exact.ks.test(far, "punif", alternative = "less"),
                two = function() exact.ks.test(seq_len(700), 1000 + seq_len(700)),  # P = 2 / choose(1400, 700)
                sup = function() exact.sup.test(far, "punif", statistic = "bj", alternative = "less"))
  for (name in names(cases)) {
    expect_warning(h <- cases[[name]](), notice, fixed = TRUE)
    expect_identical(h$p.value, 0, label = name)
    expect_true(h$underflow, label = name)
  }
})

test_that("broom's tidy() and glance() give their usual columns for every test", {
  skip_if_not_installed("broom")
  for (name in names(tests <- every_test())) {
    h <- tests[[name]]
    row <- expect_silent(broom::tidy(h))
    expect_identical(nrow(row), 1L)
    expect_true(all(c("statistic", "p.value", "method", "alternative") %in% names(row)), label = name)
    expect_identical(unname(row$statistic), unname(h$statistic), label = name)
    expect_identical(row$p.value, h$p.value, label = name)
    expect_identical(row$alternative, h$alternative, label = name)
    expect_identical(names(broom::glance(h)), names(row), label = name)
  }
  # The fitted parameters are the bootstrap's estimates, one column each.
  fit <- broom::tidy(bootstrap.ks.test(x, "pnorm", B = 19))
  expect_equal(c(fit$estimate1, fit$estimate2), c(mean(x), sqrt(mean((x - mean(x))^2))), tolerance = 1e-12)
})

test_that("workers = NULL, the default, is the library's and changes no result", {
  for (f in list(bootstrap.ks.test, sup.test.batch, sbc.test)) expect_null(formals(f)$workers)
  samples <- list(a = x, b = y, c = x[1:9])
  expect_identical(sup.test.batch(samples, "pnorm"), sup.test.batch(samples, "pnorm", workers = 1))
  expect_identical(sbc.test(ranks, 9)$parameters, sbc.test(ranks, 9, workers = 2)$parameters)
  expect_identical(bootstrap.ks.test(x, "pnorm", B = 49)$p.value, bootstrap.ks.test(x, "pnorm", B = 49, workers = 1)$p.value)
  expect_error(sbc.test(ranks, 9, workers = 1.5), "workers must be a whole number")
  expect_error(sup.test.batch(samples, "pnorm", workers = "all"), "'workers' must be one whole number")
})
