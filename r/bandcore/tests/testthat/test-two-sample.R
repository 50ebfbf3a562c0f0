# The two-sample test against independent truths: R's own exact two-sample routine, the
# enumeration of every labelling of the pooled sample, and the closed form of the tail of
# samples that do not overlap.

# The p-values of D, D+ and D- from all choose(m + n, m) labellings of the pooled sample, each
# equally likely under the null hypothesis (ties or not).
enumerated <- function(x, y) {
  pool <- c(x, y)
  m <- length(x)
  z <- sort(unique(pool))
  stat <- function(ix) {
    d <- ecdf(pool[ix])(z) - ecdf(pool[-ix])(z)
    c(two.sided = max(abs(d)), greater = max(0, d), less = max(0, -d))
  }
  all <- apply(utils::combn(length(pool), m), 2, stat)
  rowMeans(all >= stat(seq_len(m)) - 1e-9)
}

ks_r <- function(x, y, alternative) suppressWarnings(stats::ks.test(x, y, exact = TRUE, alternative = alternative))

test_that("untied samples: the p-values and statistics of stats::ks.test(exact = TRUE)", {
  set.seed(11)
  for (i in 1:20) {
    x <- round(rnorm(sample(1:12, 1)), 6)
    y <- round(rnorm(sample(1:12, 1), 0.5), 6)
    for (a in c("two.sided", "greater", "less")) {
      ours <- exact.ks.test(x, y, alternative = a)
      ref <- ks_r(x, y, a)
      expect_equal(ours$p.value, ref$p.value, tolerance = 1e-12)
      expect_equal(ours$statistic, ref$statistic, tolerance = 1e-12)  # the names D, D^+, D^- too
      expect_identical(ours$alternative, ref$alternative)
      expect_identical(ours$method, ref$method)
      expect_false(ours$ties)
    }
  }
})

test_that("tied samples: stats::ks.test's exact p-values (its \"less\" through the samples swapped)", {
  # R 4.2's exact routine with ties is right for "two.sided" and "greater" but not for "less"
  # (ks.test(c(1, 2, 2, 3, 5, 5), c(1, 2, 3, 3, 4, 4, 6), alternative = "less") gives 0.498,
  # every labelling 0.622): D- of (x, y) is D+ of (y, x), which it does get right.
  set.seed(12)
  for (i in 1:30) {
    x <- sample(1:5, sample(1:10, 1), replace = TRUE)
    y <- sample(1:5, sample(1:10, 1), replace = TRUE)
    ties <- anyDuplicated(c(x, y)) > 0
    for (a in c("two.sided", "greater")) {
      ours <- exact.ks.test(x, y, alternative = a)
      ref <- ks_r(x, y, a)
      expect_equal(ours$p.value, ref$p.value, tolerance = 1e-12)
      expect_equal(unname(ours$statistic), unname(ref$statistic), tolerance = 1e-12)
      expect_identical(ours$ties, ties)
    }
    expect_equal(exact.ks.test(x, y, alternative = "less")$p.value, ks_r(y, x, "greater")$p.value, tolerance = 1e-12)
  }
  res <- exact.ks.test(c(1, 2, 2, 3, 5, 5), c(1, 2, 3, 3, 4, 4, 6), alternative = "less")
  expect_identical(res$method, "Exact two-sample Kolmogorov-Smirnov test (with ties)")
  expect_identical(names(res$statistic), "D^-")
  expect_identical(res$data.name, "c(1, 2, 2, 3, 5, 5) and c(1, 2, 3, 3, 4, 4, 6)")
})

test_that("every labelling of small pooled samples, with and without ties", {
  cases <- list(list(c(1, 2, 2, 3, 5, 5), c(1, 2, 3, 3, 4, 4, 6)),
                list(c(0.3, 1.2, 2.5), c(0.1, 0.7, 1.9, 2.2)),
                list(c(2, 2, 2), c(2, 2)),
                list(c(1, 1, 4, 4, 4), c(1, 4, 7)),
                list(5, c(1, 5, 9)))
  for (cs in cases) {
    truth <- enumerated(cs[[1]], cs[[2]])
    for (a in names(truth)) expect_equal(exact.ks.test(cs[[1]], cs[[2]], alternative = a)$p.value,
                                         truth[[a]], tolerance = 1e-12)
  }
})

test_that("greater is sup (F_x - F_y): the statistic, its sign and its location", {
  x <- c(1, 2, 3)
  y <- c(4, 5, 6, 7)
  g <- exact.ks.test(x, y, alternative = "greater")
  expect_equal(unname(g$statistic), 1)
  expect_identical(g$sign, 1L)
  expect_equal(g$location, 3)
  l <- exact.ks.test(x, y, alternative = "less")
  expect_equal(unname(l$statistic), 0)
  expect_equal(l$p.value, 1)
  expect_identical(exact.ks.test(y, x)$sign, -1L)
})

test_that("samples that do not overlap: P(D = 1) = 2 / choose(m + n, m) in the far tail", {
  m <- 200
  n <- 150
  x <- seq_len(m) / 1000
  y <- 1 + seq_len(n) / 1000
  # choose(350, 200) as a product of 150 ratios (relative error below 1e-13)
  ways <- prod((m + seq_len(n)) / seq_len(n))
  two <- exact.ks.test(x, y)
  expect_equal(unname(two$statistic), 1)
  expect_equal(two$p.value, 2 / ways, tolerance = 1e-11)
  expect_lt(two$p.value, 1e-100)
  expect_false(two$underflow)
  expect_equal(exact.ks.test(x, y, alternative = "greater")$p.value, 1 / ways, tolerance = 1e-11)
  expect_equal(exact.ks.test(y, x, alternative = "less")$p.value, 1 / ways, tolerance = 1e-11)
  expect_equal(exact.ks.test(x, y, alternative = "less")$p.value, 1)
})

test_that("ks2.counts is the test of the expanded samples", {
  set.seed(13)
  for (i in 1:10) {
    k <- sample(2:6, 1)
    values <- sort(sample(round(runif(20, -5, 5), 3), k))
    cx <- sample(0:4, k, replace = TRUE)
    cy <- sample(0:4, k, replace = TRUE)
    cx[1] <- cx[1] + 1
    cy[k] <- cy[k] + 1
    for (a in c("two.sided", "greater", "less")) {
      counted <- ks2.counts(values, cx, cy, alternative = a)
      expanded <- exact.ks.test(rep(values, cx), rep(values, cy), alternative = a)
      for (field in c("statistic", "p.value", "alternative", "method", "location", "sign", "ties", "underflow"))
        expect_identical(counted[[field]], expanded[[field]])
    }
  }
  expect_identical(ks2.counts(1:3, c(1, 0, 2), c(0, 2, 1))$data.name, "c(1, 0, 2) and c(0, 2, 1) at 1:3")
})

test_that("the library's messages reach R", {
  expect_error(exact.ks.test(numeric(), c(1, 2)), "the two-sample test needs at least one value in each sample",
               fixed = TRUE)
  expect_error(exact.ks.test(c(1, 2), numeric()), "the two-sample test needs at least one value in each sample",
               fixed = TRUE)
  expect_error(exact.ks.test(c(1, 2), c(1, Inf)), "infinite values are refused", fixed = TRUE)
  expect_error(exact.ks.test(c(1, 2), c(1, NA), nan.policy = "raise"), "NA")
  expect_equal(suppressWarnings(exact.ks.test(c(1, 2), c(1, NA, 3)))$p.value, exact.ks.test(c(1, 2), c(1, 3))$p.value)
  expect_error(exact.ks.test(c(1, 2), c(3, 4), simulate.p.value = TRUE), "no further arguments")
  expect_error(ks2.counts(c(2, 1), c(1, 1), c(1, 1)), "the values must ascend strictly", fixed = TRUE)
  expect_error(ks2.counts(1:2, c(1, -1), c(1, 1)), "a count must be a whole number >= 0", fixed = TRUE)
  expect_error(ks2.counts(1:2, c(1, 0.5), c(1, 1)), "a count must be a whole number >= 0, not 0.5", fixed = TRUE)
  expect_error(ks2.counts(1:2, c(1, 1), 1), "the same length", fixed = TRUE)
  expect_error(ks2.counts(1:2, c(1, 1e300), c(1, 1)), "a count is larger than 2000000000", fixed = TRUE)
  expect_error(ks2.counts(1:2, c(0, 0), c(1, 1)), "at least one value in each sample", fixed = TRUE)
})

test_that("a two-sample test too large for the memory is refused with the library's sentence", {
  skip_on_os("windows")
  # One value against 3e7 under a 1.5 GB address-space limit: refused before the samples are
  # copied, as the one-sample engine refuses (it was R's bare "std::bad_alloc").
  script <- tempfile(fileext = ".R")
  writeLines(c("library(bandcore)",
               "y <- seq(0, 1, length.out = 3e7)",
               "cat(tryCatch({exact.ks.test(0.5, y); 'computed'}, error = function(e) conditionMessage(e)))"),
             script)
  command <- sprintf("ulimit -v 1500000 && R_LIBS=%s %s --vanilla %s",
                     shQuote(paste(.libPaths(), collapse = ":")), shQuote(file.path(R.home("bin"), "Rscript")),
                     shQuote(script))
  out <- paste(system2("sh", c("-c", shQuote(command)), stdout = TRUE, stderr = TRUE), collapse = "\n")
  expect_match(out, "^m = 1, n = 30000000 needs about [0-9.]+ GB for the engine; [0-9.]+ [MG]B are available$")
})

# The limiting law assumes no ties (ks.test warns of them too); the exact law is given them.
test_that("the two-sample limit with ties warns, the exact test does not", {
  x <- c(1, 1, 2, 2, 3)
  y <- c(2, 3, 3, 4, 4, 4)
  expect_warning(r <- exact.ks.test(x, y, exact = FALSE), "conservative")
  expect_length(r$warnings, 1L)
  expect_silent(r <- exact.ks.test(x, y))
  expect_length(r$warnings, 0L)
})
