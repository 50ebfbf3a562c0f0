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
