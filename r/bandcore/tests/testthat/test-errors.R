test_that("bad input is an R error with a clear message", {
  expect_error(exact.ks.test(c(1, NA, 3), "pnorm", nan.policy = "raise"), "1 missing value (NaN or NA)",
               fixed = TRUE)
  expect_error(exact.ks.test(numeric(), "pnorm"), "empty")
  # the library's rule on sample values, for every F (a continuous F given as an R function
  # would see Inf as any other value), under every nan.policy
  infinite <- "the sample holds an infinite value, "
  refused <- ": infinite values are refused; remove them or mark them as missing (NaN or NA)"
  expect_error(exact.ks.test(c(1, Inf), "pnorm"), paste0(infinite, "inf (value 2 of 2)", refused), fixed = TRUE)
  expect_error(exact.ks.test(c(-Inf, 1, 2), bandcore_distribution("poisson:3")),
               paste0(infinite, "-inf (value 1 of 3)", refused), fixed = TRUE)
  for (policy in c("omit", "raise", "propagate"))
    expect_error(exact.ks.test(c(-Inf, 0.5), function(q) pmin(pmax(q, 0), 1), nan.policy = policy), infinite,
                 fixed = TRUE)
  expect_error(ks.band(c(0.5, -Inf)), infinite, fixed = TRUE)
  expect_error(exact.ks.test("a", "pnorm"), "numeric")
  expect_error(exact.ks.test(1:3, "pnotadistribution"), "unknown distribution function")
  expect_error(pks(0.5, 3, 42), "a second sample is taken by exact.ks.test only")
  expect_error(exact.ks.test(1:3, list()), "distribution function")
  expect_error(exact.ks.test(1:3, function(x) 2 * x), "not a distribution function")
  expect_error(exact.ks.test(c(-1, 0.2, 1), function(x) 1 - pnorm(x)), "decreases from .*not a distribution function")
  expect_error(exact.ks.test(1:3, "pnorm", sd = "a"), "numbers")
  expect_error(exact.ks.test(1:3, "ppois", -1), "distribution poisson:lambda needs 0 < lambda <= 10^7", fixed = TRUE)
  expect_error(exact.ks.test(1:3, ppois, -1), "distribution poisson:lambda needs 0 < lambda <= 10^7", fixed = TRUE)
  expect_error(exact.ks.test(1:3, pnorm, 0, -1), "distribution normal:mu,sigma needs sigma > 0", fixed = TRUE)
  expect_error(exact.ks.test(1:3, "pnorm", alternative = "sideways"))
  expect_error(bandcore_distribution("poisson:-1"), "poisson")
  expect_error(bandcore_distribution("zeta:2"), "zeta")
  # more than 10^5 grid points hold probability: refused at once (it used to run forever)
  for (spec in c("round:1:cauchy:0,1", "round:1:student-t:1", "round:1:normal:0,1e16"))
    expect_error(bandcore_distribution(spec), "more than 10^5 grid points hold probability", fixed = TRUE)
  expect_error(discrete_distribution(1:2, c(0.3, 0.3)), "sum")
  expect_error(discrete_distribution(c(1, 1), c(0.5, 0.5)), "the atoms must ascend strictly")
  expect_error(mixed_distribution(data.frame(0, 0.5, 0.2), data.frame(x = 1, F = 1)), "jump")
  expect_error(pks(0.1, -1), "sample size -1 is outside 0 .. 10000000", fixed = TRUE)
  expect_error(pks(0.1, 2.5), "whole number")
  expect_error(pks(0.1, 1e9), "sample size 1000000000 is outside", fixed = TRUE)
  # not a probability: NaN, as qbinom
  expect_warning(expect_equal(qks(c(1.5, NA, -0.1), 10), c(NaN, NA, NaN)), "NaNs produced")
  expect_error(qks(0.5, 10, rule = "nearest"))
  expect_error(ecdf_crossing(3, c(0.5, 0.2)), "steps")
  expect_error(ecdf_crossing(2, c(0.5, 0.6, 0.7, 0.8)), ".")
  expect_error(ecdf_crossing(2, c(0.5, NA)), "NA")
  expect_error(pks(0.1, 5, alternative = "sideways"))
  expect_error(ks.critical(0, 0.05), "the critical value needs a sample size n >= 1", fixed = TRUE)
  expect_error(ks.critical(5, 1.5), "alpha")
  expect_error(ks.critical(5, 0.05, "ppois", -2), "needs 0 < lambda", fixed = TRUE)
  expect_error(ks.band(numeric()), "empty")
  expect_error(ks.band(c(1, NA), nan.policy = "raise"), "1 missing value (NaN or NA)", fixed = TRUE)
  expect_error(ks.band(1:5, alpha = 0), "alpha")
  expect_error(ks.power(5, 0.3, function(q) pnorm(q), true = "pnorm"), "whole distribution")
  expect_error(ks.power(5, 0.3, "pnorm", true = function(q) pnorm(q, 1)), "whole distribution")
  expect_error(ks.power(5, 0.3, "pnorm"), "true")
  expect_error(ks.power(5, 0.3, "pnorm", true = "pgamma", true.args = list(shape = -1)), "gamma")
  expect_error(ks.power(1e9, 0.3, "pnorm", true = "pnorm"), "sample size")
})

test_that("an input error reaches R with the library's message unchanged", {
  # the library's text, as bandprob prints it, with the registry's families in its order
  families <- bandcore_families()
  message <- paste0("unknown distribution 'zeta' (expected ",
                    paste0(families$name[!families$form], ", ", collapse = ""), "empirical:PATH or file:PATH)")
  e <- tryCatch(bandcore_distribution("zeta:2"), error = identity)
  expect_identical(conditionMessage(e), message)
  expect_identical(conditionMessage(tryCatch(discrete_distribution(1:2, c(0.3, 0.3)), error = identity)),
                   "discrete distribution: the probabilities sum to 0.59999999999999998, not 1 (off by -0.40000000000000002)")
})

test_that("probabilities near enough to 1 are normalised by the library, with its note", {
  expect_warning(F <- discrete_distribution(1:3, c(0.2, 0.3, 0.5 + 1e-10)), "normalised to 1")
  expect_identical(F$type, "discrete")
  expect_equal(pks(0.5, 3, F, lower.tail = FALSE),
               pks(0.5, 3, discrete_distribution(1:3, c(0.2, 0.3, 0.5)), lower.tail = FALSE), tolerance = 1e-9)
})

# R's NA is logical: c(NA, NA) is a sample of missing values, which was "not numeric".
test_that("a sample of NA alone is a sample of missing values", {
  for (test in list(function(x) exact.ks.test(x, "pnorm"), function(x) exact.sup.test(x, "pnorm"),
                    function(x) bootstrap.ks.test(x, "pnorm", B = 10))) {
    message <- tryCatch(suppressWarnings(test(c(NA, NA))), error = conditionMessage)
    expect_false(grepl("numeric", message), info = message)
    expect_identical(message, tryCatch(suppressWarnings(test(c(NA_real_, NA_real_))), error = conditionMessage))
  }
  expect_error(exact.ks.test(c(TRUE, FALSE), "pnorm"), "'x' must be a numeric vector")
})

# The band refused an NA that the tests drop with a notice.
test_that("the band takes missing values as the tests do", {
  x <- c(0.3, -1.2, 0.8, 2.1, -0.4)
  expect_warning(with_na <- ks.band(c(x, NA, NaN)), "2 missing values (NaN or NA) dropped", fixed = TRUE)
  expect_identical(unclass(with_na), unclass(ks.band(x)))
})
