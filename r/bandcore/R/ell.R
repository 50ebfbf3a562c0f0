# The band of pointwise binomial levels with its exact simultaneous level (the ell band) and
# simulation-based calibration by the exact ell test: conversions of the library's ell_band
# and sbc_test, with plots in the manner of bayesplot's ppc_pit_ecdf.

band_frame <- function(b) {
  out <- data.frame(u = b$u, lower = b$lower, upper = b$upper, ecdf_lower = b$ecdf_lower,
                    ecdf_upper = b$ecdf_upper, difference_lower = b$difference_lower,
                    difference_upper = b$difference_upper)
  attr(out, "n") <- b$n
  attr(out, "alpha") <- b$alpha
  attr(out, "gamma") <- b$gamma
  attr(out, "coverage") <- b$coverage
  attr(out, "coverage_above") <- b$coverage_above
  class(out) <- c("ell_band", "data.frame")
  out
}

ell.band <- function(n, points, alpha = 0.05, ...) {
  if (!is.numeric(n) || length(n) != 1L) stop("'n' must be one number")
  if (!is.numeric(alpha) || length(alpha) != 1L) stop("'alpha' must be one number")
  b <- if (inherits(points, "bandcore_distribution") || is.character(points) || is.function(points)) {
    d <- if (is.character(points) && length(points) == 1L && grepl(":", points, fixed = TRUE))
      bandcore_distribution(points) else points
    .bc_ell_band_atoms(as.double(n), as.double(alpha), full_distribution(d, list(...), "points"))
  } else if (is.numeric(points) && length(points) == 1L && points >= 1) {
    .bc_ell_band_equally_spaced(as.double(n), as.double(alpha), as.double(points))
  } else if (is.numeric(points)) {
    .bc_ell_band_at(as.double(n), as.double(alpha), as.double(points))
  } else stop("'points' must be a number of points K, values of F in [0, 1] or a discrete distribution")
  band_frame(b)
}

# The ell band of a continuous F on the quantile scale: one row per order statistic X_(i), its
# interval (F^-1 of the Beta quantiles at the exact pointwise level) and the Q-Q plot's
# abscissa F^-1((i - 1/2) / n).
ell.qq.band <- function(n, y, ..., alpha = 0.05) {
  if (!is.numeric(n) || length(n) != 1L) stop("'n' must be one number")
  if (!is.numeric(alpha) || length(alpha) != 1L) stop("'alpha' must be one number")
  if (missing(y)) stop("'y' is missing: give the hypothesised continuous distribution")
  d <- if (is.character(y) && length(y) == 1L && grepl(":", y, fixed = TRUE)) bandcore_distribution(y) else y
  b <- .bc_ell_qq_band(as.double(n), as.double(alpha), full_distribution(d, list(...), "y"))
  out <- data.frame(i = seq_len(b$n), theoretical = b$theoretical, lower = b$lower, upper = b$upper,
                    probability_lower = b$probability_lower, probability_upper = b$probability_upper)
  attr(out, "n") <- b$n
  attr(out, "alpha") <- b$alpha
  attr(out, "gamma") <- b$gamma
  attr(out, "critical") <- b$critical
  attr(out, "coverage") <- b$coverage
  out
}

print.ell_band <- function(x, ...) {
  cat(sprintf("Band of pointwise binomial levels, n = %d, alpha = %g: gamma = %.6g, coverage %.6f (%.6f above gamma)\n",
              attr(x, "n"), attr(x, "alpha"), attr(x, "gamma"), attr(x, "coverage"), attr(x, "coverage_above")))
  print(as.data.frame(unclass(x)[names(x)], stringsAsFactors = FALSE), ...)
  invisible(x)
}

# The band and ECDFs as step functions over [0, 1]: at u in [u_j, u_{j+1}) the count at u_j.
band_steps <- function(u, values, first, last) list(x = c(0, u[u < 1], 1), y = c(first, values[u < 1], last))

plot.ell_band <- function(x, counts = NULL, plot_diff = FALSE, labels = NULL, col = NULL,
                          band.col = "#1f77b433", xlab = "u = F(x)", ylab = NULL, main = NULL, ...) {
  u <- x$u
  n <- attr(x, "n")
  low <- if (plot_diff) band_steps(u, x$difference_lower, 0, 0) else band_steps(u, x$ecdf_lower, 0, 1)
  high <- if (plot_diff) band_steps(u, x$difference_upper, 0, 0) else band_steps(u, x$ecdf_upper, 0, 1)
  counts <- if (is.null(counts)) NULL else if (is.matrix(counts)) counts else matrix(counts, nrow = 1L)
  curves <- if (is.null(counts)) list() else lapply(seq_len(nrow(counts)), function(i) {
    s <- band_steps(u, counts[i, ] / n, 0, 1)
    if (plot_diff) s$y <- s$y - s$x
    s
  })
  if (is.null(ylab)) ylab <- if (plot_diff) "ECDF difference" else "ECDF"
  if (is.null(main)) main <- sprintf("exact %g%% band, pointwise level %.3g", 100 * (1 - attr(x, "alpha")),
                                     attr(x, "gamma"))
  ylim <- range(c(low$y, high$y, unlist(lapply(curves, `[[`, "y"))))
  graphics::plot(NA, xlim = c(0, 1), ylim = ylim, xlab = xlab, ylab = ylab, main = main, ...)
  # each step of the band as a rectangle from u_j to u_{j+1}
  k <- length(low$x) - 1L
  graphics::rect(low$x[-length(low$x)], low$y[seq_len(k)], low$x[-1L], high$y[seq_len(k)], col = band.col,
                 border = NA)
  if (plot_diff) graphics::abline(h = 0, col = "grey40") else graphics::abline(0, 1, col = "grey40")
  if (is.null(col)) col <- rep_len(c("#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b"),
                                   max(1L, length(curves)))
  for (i in seq_along(curves)) graphics::lines(curves[[i]]$x, curves[[i]]$y, type = "s", col = col[i], lwd = 1.5)
  if (!is.null(labels)) graphics::legend(if (plot_diff) "bottomleft" else "topleft", legend = labels, col = col,
                                         lwd = 1.5, bty = "n", cex = 0.8)
  invisible(x)
}

sbc.test <- function(ranks, max.rank, alpha = 0.05, workers = NULL) {
  if (is.data.frame(ranks)) ranks <- as.matrix(ranks)
  if (!is.numeric(ranks)) stop("'ranks' must be a numeric matrix of simulations x parameters")
  if (!is.matrix(ranks)) ranks <- matrix(ranks, ncol = 1L)
  names <- colnames(ranks)
  if (is.null(names)) names <- as.character(seq_len(ncol(ranks)))
  r <- .bc_sbc_test(lapply(seq_len(ncol(ranks)), function(j) as.double(ranks[, j])), as.double(max.rank),
                    as.double(alpha), check_workers(workers))
  counts <- do.call(rbind, r$counts)
  rownames(counts) <- names
  # Each parameter's ell test as an htest, as exact.sup.test(statistic = "ell") gives it.
  method <- sprintf("Exact equal-local-levels test of the ranks 0 .. %d (simulation-based calibration)", r$max_rank)
  tests <- setNames(lapply(seq_along(names), function(j)
    test_htest(list(statistic = r$statistic[j], p.value = r$p.value[j], underflow = r$underflow[j]), "ell",
               "two.sided", method, sprintf("ranks of %s", names[j]))), names)
  structure(list(parameters = data.frame(parameter = names, statistic = r$statistic, p.value = r$p.value,
                                         underflow = r$underflow, stringsAsFactors = FALSE),
                 tests = tests, band = band_frame(r$band), counts = counts, max.rank = r$max_rank,
                 simulations = r$simulations),
            class = "sbc_test")
}

print.sbc_test <- function(x, ...) {
  cat(sprintf("Simulation-based calibration: %d simulations, ranks 0 .. %d, exact ell test per parameter\n",
              x$simulations, x$max.rank))
  cat(sprintf("band: pointwise level %.6g, simultaneous coverage %.6f\n", attr(x$band, "gamma"),
              attr(x$band, "coverage")))
  print(x$parameters[c("parameter", "statistic", "p.value")], ...)
  invisible(x)
}

plot.sbc_test <- function(x, plot_diff = TRUE, ...) {
  labels <- sprintf("%s: p = %.3g", x$parameters$parameter, x$parameters$p.value)
  plot.ell_band(x$band, counts = x$counts, plot_diff = plot_diff, labels = labels, xlab = "fractional rank", ...)
  invisible(x)
}

# The two-sample equal-local-levels test as an htest: an ECDF against a second (say,
# predictive) sample, or two chains' rank ECDFs.
ell2.test <- function(x, y, alternative = c("two.sided", "less", "greater")) {
  alternative <- alternative_name(alternative)
  DNAME <- paste(deparse1(substitute(x)), "and", deparse1(substitute(y)))
  if (!is.numeric(x) || !is.numeric(y)) stop("'x' and 'y' must be numeric vectors")
  res <- .bc_two_sample_test(as.double(x), as.double(y), "ell", alternative, TRUE)
  test_htest(res, side_name("ELL", alternative), alternative,
             paste0("Exact two-sample equal-local-levels test", if (isTRUE(res$ties)) " (with ties)" else ""),
             DNAME, samples = "two", extra = list(ties = res$ties))
}
