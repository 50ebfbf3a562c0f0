# Exact enumeration: the n samples fall on the k atoms with multinomial counts; D_n is
# measured at each atom and just left of it (F_n(a-) - F(a-)), written here from scratch.

compositions <- function(n, k) {
  if (k == 1) return(matrix(n, 1, 1))
  do.call(rbind, lapply(0:n, function(first) cbind(first, compositions(n - first, k - 1))))
}

enumerate_ks <- function(n, probs) {
  counts <- compositions(n, length(probs))
  Fv <- cumsum(probs)
  Fl <- c(0, Fv[-length(Fv)])
  d <- apply(counts, 1, function(c) {
    above <- cumsum(c) / n
    below <- c(0, above[-length(above)])
    max(abs(above - Fv), abs(below - Fl))
  })
  list(d = d, p = apply(counts, 1, dmultinom, prob = probs))
}

test_that("the law of D_n on a discrete F is that of the enumeration", {
  atoms <- c(-1, 0.5, 2, 7)
  probs <- c(0.1, 0.35, 0.25, 0.3)
  F <- discrete_distribution(atoms, probs)
  for (n in c(1, 4, 9)) {
    e <- enumerate_ks(n, probs)
    values <- sort(e$d[!duplicated(round(e$d, 9))])
    sf <- vapply(values, function(v) sum(e$p[e$d >= v - 1e-9]), 0)
    expect_equal(pks(values, n, F, lower.tail = FALSE), sf, tolerance = 1e-12)
    expect_equal(pks(values, n, F), 1 - sf, tolerance = 1e-12)
    # qks by R's rule: the smallest d with P(D_n <= d) >= p, a value D_n takes; attained:
    # the smallest value v with P(D_n < v) >= p
    cdf_at <- vapply(values, function(v) sum(e$p[e$d <= v + 1e-9]), 0)
    below <- vapply(values, function(v) sum(e$p[e$d < v - 1e-9]), 0)
    for (p in c(0.05, 0.5, 0.93)) {
      expect_equal(qks(p, n, F, rule = "infimum"), values[which(cdf_at >= p)[1]], tolerance = 1e-12)
      # Inf: no value v has P(D_n < v) >= p (the largest value is too likely)
      expect_equal(qks(p, n, F), if (any(below >= p)) values[which(below >= p)[1]] else Inf, tolerance = 1e-12)
    }
    # upper tail, attained: the exact critical value, that of ks.critical
    for (a in c(0.05, 0.3)) {
      v <- if (any(sf <= a)) values[which(sf <= a)[1]] else Inf  # Inf: no value is rare enough
      expect_equal(qks(a, n, F, lower.tail = FALSE), v, tolerance = 1e-12)
      expect_equal(ks.critical(n, a, F)$value, v, tolerance = 1e-12)
    }
  }
})

test_that("R's discrete distribution names give the enumeration's p-value", {
  probs <- dbinom(0:3, 3, 0.4)
  e <- enumerate_ks(6, probs)
  x <- c(0, 1, 1, 1, 3, 3)
  obs <- max(abs(cumsum(tabulate(x + 1, 4)) / 6 - cumsum(probs)),
             abs(c(0, cumsum(tabulate(x + 1, 4))[-4]) / 6 - c(0, cumsum(probs)[-4])))
  res <- exact.ks.test(x, "pbinom", 3, 0.4)
  expect_equal(unname(res$statistic), obs, tolerance = 1e-14)
  expect_equal(res$p.value, sum(e$p[e$d >= obs - 1e-9]), tolerance = 1e-12)
  expect_match(res$method, "discrete F")
  # the same F as a step function (the ecdf of a reference sample with those frequencies)
  ref <- ecdf(rep(0:3, c(2, 3, 4, 1)))
  e2 <- enumerate_ks(6, c(2, 3, 4, 1) / 10)
  res2 <- exact.ks.test(x, ref)
  expect_equal(res2$p.value, sum(e2$p[e2$d >= unname(res2$statistic) - 1e-9]), tolerance = 1e-12)
})

test_that("atoms too small to move F stay atoms, with the enumeration's p-values", {
  # Binomial(10, 0.004): F stops rising in double precision before the last atoms. They used
  # to be dropped, so that a sample value at 8 (P = 2.9e-18, inside the tail of 1e-18 that
  # "pbinom" is listed up to) lay "on no atom".
  probs <- dbinom(0:10, 10, 0.004)
  F <- discrete_distribution(0:10, probs)
  expect_equal(nrow(F$jumps), 11L)
  expect_true(any(F$jumps$bottom == F$jumps$top))
  e <- enumerate_ks(4, probs)
  for (d in c(0.1, 0.3, 0.6, 0.85))  # away from the values D_4 takes
    expect_equal(pks(d, 4, F, lower.tail = FALSE), sum(e$p[e$d >= d]), tolerance = 1e-12)
  x <- c(0, 0, 1, 8)
  obs <- max(abs(cumsum(tabulate(x + 1, 11)) / 4 - cumsum(probs)))
  for (res in list(expect_warning(exact.ks.test(x, F), NA),
                   expect_warning(exact.ks.test(x, "pbinom", 10, 0.004), NA))) {
    expect_equal(unname(res$statistic), obs, tolerance = 1e-14)
    expect_equal(res$p.value, sum(e$p[e$d >= obs - 1e-9]), tolerance = 1e-12)
  }
})

test_that("Poisson atoms built in R agree with the library's Poisson family", {
  x <- c(3, 4, 4, 5, 2, 6, 4, 3, 8, 5, 4, 2, 3, 5, 4, 7, 3, 4, 5, 4)
  a <- exact.ks.test(x, "ppois", 4)
  b <- exact.ks.test(x, bandcore_distribution("poisson:4"))
  expect_equal(a$statistic, b$statistic)
  expect_equal(a$p.value, b$p.value, tolerance = 1e-12)
  expect_equal(pks(c(0.1, 0.25), 30, "ppois", lambda = 2.5, lower.tail = FALSE),
               pks(c(0.1, 0.25), 30, bandcore_distribution("poisson:2.5"), lower.tail = FALSE), tolerance = 1e-12)
})

test_that("R's own laws on the whole numbers are listed by the library, as its families are", {
  # The truth: R's densities enumerated over the whole support, given as atoms and probabilities.
  cases <- list(list("psignrank", list(6), 0:21, dsignrank(0:21, 6), c(3, 7, 8, 10, 12, 12, 15, 19)),
                list("pwilcox", list(4, 5), 0:20, dwilcox(0:20, 4, 5), c(1, 4, 6, 9, 10, 10, 11, 17)),
                # F(0) = 2^-70 < 1e-18: the listing starts where F reaches the tail it cuts
                list("psignrank", list(70), 0:2485, dsignrank(0:2485, 70), c(900, 1100, 1240, 1300, 1500)))
  for (case in cases) {
    truth <- discrete_distribution(case[[3]], case[[4]])
    for (side in c("two.sided", "less", "greater")) {
      ours <- do.call(exact.ks.test, c(list(case[[5]], case[[1]]), case[[2]], list(alternative = side)))
      expected <- exact.ks.test(case[[5]], truth, alternative = side)
      expect_equal(ours$statistic, expected$statistic, tolerance = 1e-13)  # F summed two ways
      expect_equal(ours$p.value, expected$p.value, tolerance = 1e-12)
      expect_match(ours$method, "discrete F")
    }
  }
  expect_error(exact.ks.test(c(1, 2), "psignrank", -1), "psignrank: invalid parameters")
})
