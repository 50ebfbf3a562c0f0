# The formula method against stats::ks.test's (R >= 4.1) and against the default method on
# the data split by hand.

test_that("y ~ g compares the two groups as ks.test's formula method does", {
  d <- data.frame(v = c(0.61, 0.29, 0.06, 0.59, -1.73, -0.74, 0.51, -0.56, 0.39, 1.64, 1.77, 0.15, 0.54, 2.1,
                        1.33, 0.19, 1.11, 0.62),
                  g = factor(rep(c("control", "treated"), c(10, 8))))
  for (a in c("two.sided", "less", "greater")) {
    ours <- exact.ks.test(v ~ g, data = d, alternative = a)
    ref <- stats::ks.test(v ~ g, data = d, alternative = a, exact = TRUE)
    by_hand <- exact.ks.test(d$v[d$g == "control"], d$v[d$g == "treated"], alternative = a)
    expect_equal(ours$p.value, ref$p.value, tolerance = 1e-12)
    expect_identical(ours$p.value, by_hand$p.value)
    expect_identical(ours$alternative, ref$alternative)  # "the CDF of control lies below that of treated"
    expect_identical(ours$data.name, "v by g")
    expect_identical(ours$groups, c("control", "treated"))
    expect_identical(ours$response, "v")
  }
  expect_false(exact.ks.test(v ~ g, data = d, exact = FALSE)$exact)
  expect_identical(exact.ks.test(v ~ g, data = d, subset = v > -1)$p.value,
                   exact.ks.test(d$v[d$g == "control" & d$v > -1], d$v[d$g == "treated"])$p.value)
  d3 <- data.frame(v = 1:6, g = rep(c("a", "b", "c"), 2))
  expect_error(exact.ks.test(v ~ g, data = d3), "grouping factor must have exactly 2 levels")
})

test_that("y ~ 1 tests one sample against the distribution given as y", {
  d <- data.frame(count = c(3, 4, 4, 5, 2, 6, 4, 3, 8, 5, 4, 2, 3, 5, 4, 7, 3, 4, 5, 4, NA))
  ours <- exact.ks.test(count ~ 1, data = d, y = "ppois", lambda = 4, alternative = "greater")
  expect_identical(ours$p.value, exact.ks.test(na.omit(d$count), "ppois", 4, alternative = "greater")$p.value)
  expect_identical(ours$data.name, "count")
  expect_identical(ours$alternative, "the CDF of count lies above the null hypothesis")
  x <- c(0.61, 0.29, 0.06, 0.59, -1.73, -0.74, 0.51, -0.56, 0.39, 1.64)
  ref <- stats::ks.test(x ~ 1, y = "pnorm", exact = FALSE)
  expect_equal(exact.ks.test(x ~ 1, y = "pnorm", exact = FALSE)$p.value, ref$p.value, tolerance = 1e-6)
  expect_error(exact.ks.test(count ~ 1, d, "ppois"), "pass the distribution as y = ...", fixed = TRUE)
  expect_error(exact.ks.test(count ~ a + b, d), "'formula' missing or incorrect")
  expect_error(exact.ks.test(~ count, d), "'formula' missing or incorrect")
})
