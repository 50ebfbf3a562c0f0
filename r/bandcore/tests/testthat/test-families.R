# The library's families, and the help page that must list every one of them.

rd_text <- function(topic) {
  db <- tools::Rd_db("bandcore")
  rd <- db[[paste0(topic, ".Rd")]]
  paste(as.character(rd, deparse = TRUE), collapse = "")
}

test_that("bandcore_families() is the library's list, and each parses", {
  f <- bandcore_families()
  expect_true(all(c("name", "usage", "parameters", "conditions", "description", "discrete", "fittable") %in% names(f)))
  expect_true(all(c("normal", "poisson", "binomial", "round", "file") %in% f$name))
  expect_identical(f$usage[f$name == "poisson"], "poisson:lambda")
  expect_true(f$discrete[f$name == "poisson"])
  expect_false(f$discrete[f$name == "normal"])
  expect_identical(bandcore_distribution("poisson:3")$type, "discrete")
  expect_identical(bandcore_distribution("normal:0,1")$type, "continuous")
})

test_that("the help page of bandcore_distribution lists every family and form", {
  text <- rd_text("bandcore_distribution")
  for (usage in bandcore_families()$usage)
    expect(grepl(usage, text, fixed = TRUE), sprintf("'%s' is not in man/bandcore_distribution.Rd", usage))
})

test_that("round:H,D truncates: whole days of an exponential wait are geometric", {
  # floor(X) for X ~ Exp(rate) is geometric with p = 1 - exp(-rate): the same test to the last
  # digits, by the library's geometric family (no rounding involved).
  x <- c(0, 1, 0, 2, 0, 1, 3, 0, 1, 0, 5)
  truncated <- exact.ks.test(x, bandcore_distribution("round:1,0:exponential:0.7"))
  geometric <- exact.ks.test(x, "pgeom", -expm1(-0.7))
  expect_equal(truncated$p.value, geometric$p.value, tolerance = 1e-14)
  expect_equal(unname(truncated$statistic), unname(geometric$statistic), tolerance = 1e-14)
  expect_error(bandcore_distribution("round:1,2:exponential:0.7"), "the offset D '2' is not a number in \\[0, H\\]")
})
