# Closed forms for one and two uniforms: the i-th order statistic must lie in
# (h_steps[i], g_steps[i]); for n = 2 the joint density of the order statistics is 2.

test_that("ecdf_noncrossing and ecdf_crossing match closed forms for n = 1 and 2", {
  expect_equal(ecdf_noncrossing(1, 0.7, 0.2), 0.5, tolerance = 1e-14)
  expect_equal(ecdf_crossing(1, 0.7, 0.2), 0.5, tolerance = 1e-14)
  g <- c(0.45, 0.9)
  h <- c(0.1, 0.3)
  inner <- function(u2) pmax(pmin(u2, g[1]) - h[1], 0)
  exact <- 2 * integrate(inner, h[2], g[2], rel.tol = 1e-12)$value
  expect_equal(ecdf_noncrossing(2, g, h), exact, tolerance = 1e-10)
  expect_equal(ecdf_crossing(2, g, h), 1 - exact, tolerance = 1e-10)
  # only a lower boundary: P(U(1) < g1, U(2) < g2) = 2 (g1 g2 - g1^2 / 2)
  expect_equal(ecdf_noncrossing(2, g), 2 * (g[1] * g[2] - g[1]^2 / 2), tolerance = 1e-12)
})
