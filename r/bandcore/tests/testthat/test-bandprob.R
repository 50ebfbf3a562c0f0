# The project's command-line program on the same inputs; its path comes in BANDCORE_BANDPROB.

bandprob <- function(...) {
  path <- Sys.getenv("BANDCORE_BANDPROB")
  out <- system2(path, c(...), stdout = TRUE)
  json <- paste(out, collapse = "")
  field <- function(name) as.numeric(sub(sprintf('.*"%s": ([-+0-9.eE]+).*', name), "\\1", json))
  field
}

test_that("pks, exact.ks.test and ecdf_crossing agree with bandprob", {
  path <- Sys.getenv("BANDCORE_BANDPROB")
  skip_if(!nzchar(path) || !file.exists(path), "bandprob not available (set BANDCORE_BANDPROB)")
  r <- bandprob("ks", "20", "0.2", "--dist", "poisson:3", "--json")
  expect_equal(pks(0.2, 20, "ppois", 3, lower.tail = FALSE), r("p_value"), tolerance = 1e-12)
  expect_equal(pks(0.2, 20, "ppois", 3), r("cdf"), tolerance = 1e-12)
  r <- bandprob("ks", "50", "0.15", "--dist", "binomial:4,0.3", "--json")
  expect_equal(pks(0.15, 50, "pbinom", 4, 0.3, lower.tail = FALSE), r("p_value"), tolerance = 1e-12)

  sample <- tempfile(fileext = ".txt")
  x <- c(3, 4, 4, 5, 2, 6, 4, 3, 8, 5, 4, 2, 3, 5, 4, 7, 3, 4, 5, 4)
  writeLines(paste(x, collapse = " "), sample)
  r <- bandprob("kstest", sample, "--dist", "poisson:4", "--json")
  res <- exact.ks.test(x, "ppois", 4)
  expect_equal(unname(res$statistic), r("statistic"), tolerance = 1e-14)
  expect_equal(res$p.value, r("p_value"), tolerance = 1e-12)

  bounds <- tempfile(fileext = ".txt")
  writeLines(c("0.3, 0.7, 0.9, 1", "0, 0, 0.15, 0.5, 0.8"), bounds)
  r <- bandprob("ecdf", "4", bounds, "--json")
  expect_equal(ecdf_crossing(4, c(0.3, 0.7, 0.9, 1), c(0, 0, 0.15, 0.5, 0.8)), r("crossing_probability"),
               tolerance = 1e-14)
  unlink(c(sample, bounds))
})

test_that("the bootstrap with estimated parameters gives bandprob's result for the same seed", {
  path <- Sys.getenv("BANDCORE_BANDPROB")
  skip_if(!nzchar(path) || !file.exists(path), "bandprob not available (set BANDCORE_BANDPROB)")
  sample <- tempfile(fileext = ".txt")
  x <- c(4.1, 5.3, 3.9, 4.8, 5.6, 4.4, 5.1, 4.9, 3.5, 5.0, 4.6, 5.2)
  writeLines(paste(x, collapse = " "), sample)
  r <- bandprob("kstest", sample, "--dist", "normal", "--estimate", "--replicates", "2000", "--seed", "7", "--json")
  res <- exact.ks.test(x, "pnorm", estimate = TRUE, B = 2000, seed = 7)
  expect_equal(unname(res$statistic), r("statistic"), tolerance = 1e-15)
  expect_identical(res$p.value, r("p_value"))
  expect_equal(res$standard.error, r("p_value_standard_error"), tolerance = 1e-15)
  unlink(sample)
})

test_that("the package has the version of the library and programs", {
  path <- Sys.getenv("BANDCORE_BANDPROB")
  skip_if(!nzchar(path) || !file.exists(path), "bandprob not available (set BANDCORE_BANDPROB)")
  expect_identical(system2(path, "--version", stdout = TRUE), paste("bandprob", packageVersion("bandcore")))
})
